#include "LogTextBox.h"

#include <QPlainTextEdit>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <string_view>
#include <vector>

namespace zeltak {

namespace {

// The end of a block, as its user state. Qt gives every block it creates the state -1, which
// marks a block whose end nobody has recorded yet: one the user's typing made.
enum LineEnd : int {
    Fresh = -1,
    CrLf = 0,
    Lf = 1,
    Cr = 2,
    // The other characters QTextCursor::insertText breaks a block at.
    ParagraphSeparator = 3,
    BeginningOfFrame = 4,
    EndOfFrame = 5,
};

constexpr char16_t BeginningOfFrameChar = 0xfdd0;
constexpr char16_t EndOfFrameChar = 0xfdd1;

// The line ends of text in order, exactly where QTextCursor::insertText starts a new block.
std::vector<LineEnd> lineEnds(const QString& text) {
    std::vector<LineEnd> ends;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        switch (text.at(i).unicode()) {
        case u'\r':
            if (i + 1 < n && text.at(i + 1) == u'\n') {
                ends.push_back(CrLf);
                ++i;
            } else {
                ends.push_back(Cr);
            }
            break;
        case u'\n':
            ends.push_back(Lf);
            break;
        case QChar::ParagraphSeparator:
            ends.push_back(ParagraphSeparator);
            break;
        case BeginningOfFrameChar:
            ends.push_back(BeginningOfFrame);
            break;
        case EndOfFrameChar:
            ends.push_back(EndOfFrame);
            break;
        default:
            break;
        }
    }
    return ends;
}

// A line end as UTF-8.
std::string_view endBytes(int state) {
    switch (state) {
    case Lf:
        return "\n";
    case Cr:
        return "\r";
    case ParagraphSeparator:
        return "\xE2\x80\xA9";
    case BeginningOfFrame:
        return "\xEF\xB7\x90";
    case EndOfFrame:
        return "\xEF\xB7\x91";
    default:
        return "\r\n";
    }
}

// Program writes are no user edits: they leave nothing to undo, as setPlainText does.
class UndoPause {
public:
    explicit UndoPause(QTextDocument& document)
        : m_document(document), m_enabled(document.isUndoRedoEnabled()) {
        m_document.setUndoRedoEnabled(false);
    }
    ~UndoPause() { m_document.setUndoRedoEnabled(m_enabled); }
    UndoPause(const UndoPause&) = delete;
    UndoPause& operator=(const UndoPause&) = delete;

private:
    QTextDocument& m_document;
    bool m_enabled;
};

} // namespace

void Fill_Box(QPlainTextEdit& box, const std::string& text) {
    const QString qtext = QString::fromStdString(text);
    box.setPlainText(qtext);
    const std::vector<LineEnd> ends = lineEnds(qtext);
    QTextBlock block = box.document()->begin();
    for (std::size_t i = 0; block.isValid(); ++i, block = block.next()) {
        block.setUserState(i < ends.size() ? ends[i] : CrLf);
    }
}

void Prepend_Box(QPlainTextEdit& box, const std::string& text) {
    QTextDocument& document = *box.document();
    const int firstEnd = document.begin().userState();
    const QString qtext = QString::fromStdString(text);
    {
        UndoPause pause(document);
        QTextCursor cursor(&document);
        cursor.movePosition(QTextCursor::Start);
        cursor.insertText(qtext);
    }
    // The new lines sit above what was the first line, which now follows them.
    const std::vector<LineEnd> ends = lineEnds(qtext);
    QTextBlock block = document.begin();
    for (LineEnd end : ends) {
        block.setUserState(end);
        block = block.next();
    }
    block.setUserState(firstEnd == Fresh ? CrLf : firstEnd);
}

void Mark_User_Breaks(QTextDocument& document, int position, int added) {
    // Where the user splits a line, Qt leaves the block's state on the part before the new
    // break and starts the blocks after it fresh; the line's own end now follows the last of
    // them. Only fresh blocks are touched, so an imprecise range harms no recorded end.
    const int last = std::min(position + added, document.characterCount() - 1);
    QTextBlock end = document.findBlock(std::max(last, 0));
    QTextBlock carrier;
    QTextBlock lastFresh;
    auto closeRun = [&] {
        if (lastFresh.isValid()) {
            lastFresh.setUserState(carrier.isValid() ? carrier.userState() : CrLf);
            if (carrier.isValid()) {
                carrier.setUserState(CrLf);
            }
        }
        lastFresh = QTextBlock();
    };
    for (QTextBlock block = document.findBlock(std::max(position, 0)); block.isValid();
         block = block.next()) {
        if (block.userState() == Fresh) {
            block.setUserState(CrLf);
            lastFresh = block;
        } else {
            closeRun();
            carrier = block;
        }
        if (block == end) {
            break;
        }
    }
    closeRun();
}

std::string Box_Text(const QTextDocument& document) {
    // The raw text is the document's own buffer: every block break in it is a U+2029 (a
    // literal one in the text would have become a break too), and unlike toPlainText() it
    // keeps no-break spaces and U+2028 as they are. Reading it whole is far quicker than
    // asking each block for its text.
    const QByteArray utf8 = document.toRawText().toUtf8();
    const std::string_view raw(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    constexpr std::string_view Break = "\xE2\x80\xA9";
    std::string text;
    text.reserve(raw.size() + static_cast<std::size_t>(document.blockCount()));
    QTextBlock block = document.begin();
    std::size_t start = 0;
    while (true) {
        const std::size_t brk = raw.find(Break, start);
        if (brk == std::string_view::npos) {
            text.append(raw.substr(start));
            break;
        }
        text.append(raw.substr(start, brk - start));
        text.append(endBytes(block.userState()));
        block = block.next();
        start = brk + Break.size();
    }
    return text;
}

} // namespace zeltak
