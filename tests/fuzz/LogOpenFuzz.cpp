// File > Open from bytes to the text box and back, as libFuzzer drives it. For any file:
// the box gives back exactly the log that Open made of it, also after an edit elsewhere and its
// undo and redo, and saving that log and opening the result gives the log plus one CR LF.

#include "LogFile.h"
#include "LogFileText.h"
#include "LogTextBox.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

const std::string Charset = "UTF-8";

std::string escaped(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        char buf[8];
        std::snprintf(buf, sizeof buf, c >= 0x20 && c < 0x7f ? "%c" : "\\x%02X", c);
        out += buf;
    }
    return out;
}

void check(bool ok, const char* what, std::string_view got, std::string_view want) {
    if (!ok) {
        std::fprintf(stderr, "%s\n  got:  %s\n  want: %s\n", what, escaped(got).c_str(),
                     escaped(want).c_str());
        std::abort();
    }
}

std::string open(std::string_view bytes) {
    return zeltak::Read_Log_Lines(zeltak::Decode_Log_File(std::string(bytes), Charset));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Lives for the whole run; libFuzzer ends the process without unwinding.
    new QApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QPlainTextEdit* box = new QPlainTextEdit;
    static zeltak::LogTextBox* textBox = new zeltak::LogTextBox(*box);

    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string log = open(bytes);
    textBox->fill(log);
    textBox->finishFill();
    check(textBox->text() == log, "the box after Open", textBox->text(), log);

    // The user breaks a line somewhere and joins it again, then undoes and redoes both.
    QTextDocument& document = *box->document();
    QTextCursor cursor(&document);
    cursor.setPosition(static_cast<int>(size % static_cast<std::size_t>(document.characterCount())));
    cursor.insertText(QStringLiteral("\n"));
    cursor.deletePreviousChar();
    check(textBox->text() == log, "a line broken and joined", textBox->text(), log);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("Z"));
    check(textBox->text() == log + "Z", "a key typed at the end", textBox->text(), log + "Z");
    while (document.isUndoAvailable()) {
        document.undo();
    }
    check(textBox->text() == log, "undo", textBox->text(), log);
    while (document.isRedoAvailable()) {
        document.redo();
    }
    check(textBox->text() == log + "Z", "redo", textBox->text(), log + "Z");
    document.undo();
    check(textBox->text() == log, "undo of the key", textBox->text(), log);

    const std::string saved =
        zeltak::Encode_Log_File(zeltak::Log_File_Text(textBox->text()), Charset);
    const std::string reopened = open(saved);
    check(reopened == log + "\r\n", "Open of the saved file", reopened, log + "\r\n");
    return 0;
}
