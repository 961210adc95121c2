/*
 * Answers the actions' update rules for one editor document by probing it with dynamic_cast.
 * Offers reports whether the document implements the interface behind a capability, and Test and
 * IsBookmarkSet then call through that interface. They use the cast result directly, so the
 * matching capability must have been confirmed with Offers first.
 */
#include "document_probe.h"

namespace shell_qt {

using shell::Capability;
using shell::DocTest;

bool EditorDocumentProbe::Offers(Capability c) {
  switch (c) {
    case Capability::EditorSave: return As<editor::IEditorSave>();
    case Capability::UndoRedo: return As<editor::IUndoRedo>();
    case Capability::EditClipboard: return As<editor::IEditClipboard>();
    case Capability::EditorSearch: return As<editor::IEditorSearch>();
    case Capability::Bookmarks: return As<editor::IBookmarks>();
    case Capability::Cursor: return As<editor::ICursor>();
    // Selection shares the Indent answer: a document that can indent a block counts as offering
    // selection commands.
    case Capability::Selection:
    case Capability::Indent: return As<editor::IIndent>();
    case Capability::FormatSource: return As<editor::IFormatSource>();
    case Capability::ToggleComment: return As<editor::IToggleComment>();
    case Capability::BraceMatch: return As<editor::IBraceMatch>();
    case Capability::EncryptedSave: return As<editor::IEncryptedSave>();
    case Capability::KeywordHelp: return As<editor::IKeywordHelp>();
    case Capability::SpellCheck: return As<editor::ISpellCheck>();
    case Capability::BreakpointMarks: return As<editor::IBreakpointMarks>();
    // Printing has no interface of its own to cast to; a non-null print document is the sign.
    case Capability::PrintDocument: return d_->PrintDocument() != nullptr;
    default: return false;
  }
}

bool EditorDocumentProbe::Test(DocTest t) {
  switch (t) {
    case DocTest::Modified: return d_->IsModified();
    case DocTest::CanUndo: return As<editor::IUndoRedo>()->CanUndo();
    case DocTest::CanRedo: return As<editor::IUndoRedo>()->CanRedo();
    case DocTest::CanCut: return As<editor::IEditClipboard>()->CanCut();
    case DocTest::CanCopy: return As<editor::IEditClipboard>()->CanCopy();
    case DocTest::CanPaste: return As<editor::IEditClipboard>()->CanPaste();
    case DocTest::AtBrace: return As<editor::IBraceMatch>()->IsAtBrace();
    case DocTest::FileNameAtCursor: return !As<editor::ICursor>()->GetFileNameAtCursor().empty();
    // A test without a case here counts as passed, whereas an unlisted capability in Offers counts
    // as missing.
    default: return true;
  }
}

bool EditorDocumentProbe::IsBookmarkSet(int n) { return As<editor::IBookmarks>()->IsBookmarkSet(n); }

}  // namespace shell_qt
