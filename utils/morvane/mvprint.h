#pragma once
// Printing a frame's grid: a table onto a printer, and the print-settings
// dialog followed by the preview.
#include <functional>
#include <string>
#include <vector>

class QPrinter;
class QWidget;

namespace mv {

// `shaded(row, column)` paints a cell silver; `columns` cells of each row
// are printed.
void PrintTable(QPrinter& printer, const std::string& title, const std::vector<std::string>& headings,
                const std::vector<std::vector<std::string>>& rows, size_t columns,
                const std::function<bool(size_t, size_t)>& shaded = nullptr);
void PrintWithDialogs(QWidget* parent, const std::function<void(QPrinter&)>& print);

}  // namespace mv
