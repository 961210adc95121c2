/*
 * Prints a table by writing it as HTML and letting QTextDocument lay it out, and runs the settings
 * dialog and the preview around a caller's print function. The preview calls that function each
 * time it needs the pages, so it must be able to run repeatedly with the same result.
 */
#include "mvprint.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

#include "mvqt.h"

namespace mv {

void PrintTable(QPrinter& printer, const std::string& title, const std::vector<std::string>& headings,
                const std::vector<std::vector<std::string>>& rows, size_t columns,
                const std::function<bool(size_t, size_t)>& shaded) {
  QString html;
  if (!title.empty()) html += "<h3>" + Latin1(title).toHtmlEscaped() + "</h3>";
  html += "<table border=1 cellspacing=0><tr>";
  for (const std::string& h : headings) html += "<th>" + Latin1(h).toHtmlEscaped() + "</th>";
  html += "</tr>";
  for (size_t r = 0; r < rows.size(); ++r) {
    html += "<tr>";
    // A row with fewer cells than columns just ends early, and cells beyond columns are left out.
    // An empty shaded function is tested before it is called.
    for (size_t c = 0; c < columns && c < rows[r].size(); ++c)
      html += QString(shaded && shaded(r, c) ? "<td bgcolor=#c0c0c0>" : "<td>") + Latin1(rows[r][c]).toHtmlEscaped() +
              "</td>";
    html += "</tr>";
  }
  QTextDocument document;
  document.setHtml(html + "</table>");
  document.print(&printer);
}

void PrintWithDialogs(QWidget* parent, const std::function<void(QPrinter&)>& print) {
  QPrinter printer;
  QPrintDialog settings(&printer, parent);
  if (settings.exec() != QDialog::Accepted) return;
  // The preview works on the same printer object, so the choices made in the settings dialog apply
  // to it.
  QPrintPreviewDialog preview(&printer, parent);
  // Capturing print by reference is sound because exec returns only after the preview is closed.
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, parent, [&print](QPrinter* p) { print(*p); });
  preview.exec();
}

}  // namespace mv
