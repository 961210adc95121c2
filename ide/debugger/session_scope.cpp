/*
 * Forwards what a scope is asked for to its debug session, so a caller gets the session's present
 * file and line.
 */
#include "dbg_session.h"
#include "expression_eval.h"

namespace dbg {

IDebugSession& TSessionScope::Session() { return session_; }
TRamImage& TSessionScope::Ram() { return session_.Ram(); }
TWatchProxy* TSessionScope::Watch() { return session_.GetWatchProxy(); }
int TSessionScope::CurrentFile() { return session_.currentFile; }
int TSessionScope::CurrentLine() { return session_.currentLine; }

}  // namespace dbg
