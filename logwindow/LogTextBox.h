#pragma once

#include <string>

class QPlainTextEdit;
class QTextDocument;

namespace zeltak {

// The history log in a QPlainTextEdit, kept byte-exact. The text box turns CR LF, a lone CR and
// a lone LF (and U+2029) alike into block breaks, so each block remembers in its user state
// which line end it had in the log; the log's text is rebuilt from the blocks and those ends.

// The box's text := text. Clears the box's undo history, as any program write does.
void Fill_Box(QPlainTextEdit& box, const std::string& text);

// text (normally one line with its line end) goes in above the first line, leaving the rest of
// the box as it is.
void Prepend_Box(QPlainTextEdit& box, const std::string& text);

// After the user changed [position, position + added): the line breaks the user made end in
// CR LF, and every line the program wrote keeps its own line end.
void Mark_User_Breaks(QTextDocument& document, int position, int added);

// The box's text with every line's own line end.
std::string Box_Text(const QTextDocument& document);

} // namespace zeltak
