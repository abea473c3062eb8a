// File > Open from bytes to the text box and back, as libFuzzer drives it. For any file:
// the box gives back exactly the log that Open made of it, also after an entry, an edit
// elsewhere and its undo and redo; the changes the box reports, applied to the log, give the
// same bytes; and saving that log and opening the result gives the log plus one CR LF.

#include "LogFile.h"
#include "LogFileText.h"
#include "LogTextBox.h"

#include <QApplication>
#include <QCoreApplication>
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

// The history log as the box's change reports keep it.
std::string mirror;

// The box holds want, and so does the log its reports have kept.
void checkBox(const zeltak::LogTextBox& box, const char* what, const std::string& want) {
    const std::string text = box.text();
    check(text == want, what, text, want);
    check(mirror == want, "the log kept from the box's reports", mirror, want);
    check(box.size() == want.size(), "the box's size", std::to_string(box.size()),
          std::to_string(want.size()));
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
    static zeltak::LogTextBox* textBox = [] {
        auto* made = new zeltak::LogTextBox(*box);
        QObject::connect(made, &zeltak::LogTextBox::edited,
                         [](std::size_t offset, std::size_t removed, const std::string& added) {
                             mirror.replace(offset, removed, added);
                         });
        return made;
    }();

    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string opened = open(bytes);
    textBox->fill(opened);
    textBox->finishFill();
    mirror = opened;
    checkBox(*textBox, "the box after Open", opened);
    // An entry goes in above, as the stopwatch adds one.
    const std::string entry = " <00:00:03> *00:00:07\t\r\n";
    check(textBox->prepend(entry), "an entry is UTF-8", entry, entry);
    mirror.insert(0, entry);
    const std::string log = entry + opened;
    checkBox(*textBox, "the box after an entry", log);

    // The user breaks a line somewhere and joins it again, then undoes and redoes both.
    QTextDocument& document = *box->document();
    QTextCursor cursor(&document);
    cursor.setPosition(
        static_cast<int>(size % static_cast<std::size_t>(document.characterCount())));
    cursor.insertText(QStringLiteral("\n"));
    cursor.deletePreviousChar();
    checkBox(*textBox, "a line broken and joined", log);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("Z"));
    checkBox(*textBox, "a key typed at the end", log + "Z");
    while (document.isUndoAvailable()) {
        document.undo();
    }
    checkBox(*textBox, "undo", log);
    while (document.isRedoAvailable()) {
        document.redo();
    }
    checkBox(*textBox, "redo", log + "Z");
    document.undo();
    checkBox(*textBox, "undo of the key", log);
    // A stretch of the log cut away, between places the input picks, and put back by undo.
    const auto at = [&](std::size_t k) {
        return static_cast<int>(size * k % static_cast<std::size_t>(document.characterCount()));
    };
    cursor.setPosition(at(7));
    cursor.setPosition(at(13), QTextCursor::KeepAnchor);
    if (cursor.hasSelection()) {
        cursor.removeSelectedText();
        const std::string cut = textBox->text();
        check(mirror == cut, "the log kept after a cut", mirror, cut);
        document.undo();
        checkBox(*textBox, "undo of the cut", log);
    }

    const std::string saved =
        zeltak::Encode_Log_File(zeltak::Log_File_Text(textBox->text()), Charset);
    const std::string reopened = open(saved);
    check(reopened == log + "\r\n", "Open of the saved file", reopened, log + "\r\n");
    // No event loop runs here: what the box posted (the scroll bar's range changes, each a
    // queued call) would otherwise pile up, input after input, for the whole run.
    QCoreApplication::sendPostedEvents();
    return 0;
}
