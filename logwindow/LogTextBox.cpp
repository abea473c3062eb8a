#include "LogTextBox.h"

#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <utility>

namespace zeltak {

namespace {

// Puts `with` in place of the `count` items from `first` on, writing over the ones both share
// so that a deque moves only the difference.
template <typename Items, typename With>
void replaceRange(Items& items, std::size_t first, std::size_t count, const With& with) {
    const auto at = items.begin() + static_cast<std::ptrdiff_t>(first);
    const std::size_t common = std::min(count, with.size());
    std::copy_n(with.begin(), common, at);
    if (count > common) {
        items.erase(at + static_cast<std::ptrdiff_t>(common),
                    at + static_cast<std::ptrdiff_t>(count));
    } else {
        items.insert(at + static_cast<std::ptrdiff_t>(common),
                     with.begin() + static_cast<std::ptrdiff_t>(common), with.end());
    }
}

// What a block break stands for in the log.
enum LineEnd : std::uint8_t {
    CrLf,
    Lf,
    Cr,
    // The other characters QTextCursor::insertText breaks a block at.
    ParagraphSeparator,
    BeginningOfFrame,
    EndOfFrame,
    // A break this program put into a long line: no bytes at all.
    NoBytes,
};

constexpr char16_t BreakChar = QChar::ParagraphSeparator;
constexpr char16_t BeginningOfFrameChar = 0xfdd0;
constexpr char16_t EndOfFrameChar = 0xfdd1;

std::string_view endBytes(std::uint8_t end) {
    switch (end) {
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
    case NoBytes:
        return {};
    default:
        return "\r\n";
    }
}

std::size_t endLength(std::uint8_t end) {
    return endBytes(end).size();
}

// UTF-8 to UTF-16 that keeps a leading U+FEFF: QString::fromUtf8 drops it as a byte order mark,
// which would take three bytes off a log that starts with one.
QString fromUtf8(std::string_view text, bool* exact) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString out = decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    if (exact) {
        *exact = !decoder.hasError();
    }
    return out;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// How many bytes unit i of units stands for in the log: a surrogate pair is four bytes, all on
// its first half; a lone surrogate becomes U+FFFD.
std::uint32_t unitBytes(QStringView units, qsizetype i) {
    const char16_t c = units[i].unicode();
    if (c < 0x80) {
        return 1;
    }
    if (c < 0x800) {
        return 2;
    }
    if (QChar::isHighSurrogate(c) && i + 1 < units.size() && units[i + 1].isLowSurrogate()) {
        return 4;
    }
    if (QChar::isLowSurrogate(c) && i > 0 && units[i - 1].isHighSurrogate()) {
        return 0;
    }
    return 3;
}

std::uint32_t blockLength(const QString& units) {
    std::uint32_t bytes = 0;
    for (qsizetype i = 0; i < units.size(); ++i) {
        bytes += unitBytes(units, i);
    }
    return bytes;
}

// The log's bytes of units that hold no block break.
void appendUnits(std::string& out, QStringView units) {
    const qsizetype n = units.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = units[i].unicode();
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && units[i + 1].isLowSurrogate()) {
            appendUtf8(out, QChar::surrogateToUcs4(c, units[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(c)) {
            appendUtf8(out, QChar::ReplacementCharacter);
        } else {
            appendUtf8(out, c);
        }
    }
}

// Where the fill step starting at `from` ends: about FillStep bytes on, never inside a UTF-8
// sequence nor between the CR and the LF of a line end.
std::size_t stepEnd(std::string_view text, std::size_t from) {
    std::size_t end = std::min(text.size(), from + LogTextBox::FillStep);
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        ++end;
    }
    if (end < text.size() && text[end - 1] == '\r' && text[end] == '\n') {
        ++end;
    }
    return end;
}

int blockNumber(const QTextDocument& document, int position) {
    const QTextBlock block = document.findBlock(position);
    return block.isValid() ? block.blockNumber() : document.blockCount() - 1;
}

} // namespace

LogTextBox::LogTextBox(QPlainTextEdit& box) : QObject(&box), m_box(box) {
    QTextDocument& document = *m_box.document();
    m_ends.assign(static_cast<std::size_t>(document.blockCount() - 1), CrLf);
    recount();
    m_undoSteps = document.availableUndoSteps();
    m_fillTimer.setInterval(0);
    connect(&m_fillTimer, &QTimer::timeout, this, &LogTextBox::fillNext);
    connect(&document, &QTextDocument::undoCommandAdded, this, [this] { m_commandAdded = true; });
    connect(&document, &QTextDocument::contentsChange, this, &LogTextBox::contentsChange);
}

LogTextBox::~LogTextBox() = default;

QString LogTextBox::boxText(std::string_view text, Lines& lines, int& run, bool* exact) const {
    const QString in = fromUtf8(text, exact);
    QString out;
    out.reserve(in.size() + in.size() / LongLine + 1);
    const qsizetype n = in.size();
    std::size_t size = 0;
    std::uint32_t line = 0;
    // Characters go over in runs between the breaks.
    qsizetype from = 0;
    const auto endBlock = [&](qsizetype at, std::uint8_t end) {
        out.append(QStringView(in).sliced(from, at - from));
        out.append(QChar(BreakChar));
        lines.ends.push_back(end);
        lines.bytes.back() += line;
        lines.bytes.push_back(0);
        size += line + endLength(end);
        line = 0;
        run = 0;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in.at(i).unicode();
        std::uint8_t end = NoBytes;
        const qsizetype at = i;
        switch (c) {
        case u'\r':
            end = i + 1 < n && in.at(i + 1) == u'\n' ? CrLf : Cr;
            i += end == CrLf ? 1 : 0;
            break;
        case u'\n':
            end = Lf;
            break;
        case BreakChar:
            end = ParagraphSeparator;
            break;
        case BeginningOfFrameChar:
            end = BeginningOfFrame;
            break;
        case EndOfFrameChar:
            end = EndOfFrame;
            break;
        default:
            // A long line is cut, but never between the halves of a surrogate pair.
            if (run >= LongLine && !QChar::isLowSurrogate(c)) {
                endBlock(i, NoBytes);
                from = i;
            }
            line += unitBytes(in, i);
            ++run;
            continue;
        }
        endBlock(at, end);
        from = i + 1;
    }
    out.append(QStringView(in).sliced(from));
    lines.bytes.back() += line;
    lines.size += size + line;
    return out;
}

void LogTextBox::fill(std::string text) {
    m_fillTimer.stop();
    m_fillText = std::move(text);
    m_fillRun = 0;
    QTextDocument& document = *m_box.document();
    {
        const QScopedValueRollback<bool> writing(m_writing, true);
        // Off until the whole text is in, so nothing of the fill is left to undo.
        document.setUndoRedoEnabled(false);
        m_ends.clear();
        m_lineBytes.assign(1, 0);
        Lines lines{m_ends, m_lineBytes};
        m_fillAt = stepEnd(m_fillText, 0);
        m_box.setPlainText(
            boxText(std::string_view(m_fillText).substr(0, m_fillAt), lines, m_fillRun));
        m_size = lines.size;
    }
    if (!isFilling()) {
        endFill();
        return;
    }
    // Nothing typed may land in a box that does not hold the whole log yet.
    if (!m_holdingReadOnly) {
        m_wasReadOnly = m_box.isReadOnly();
        m_holdingReadOnly = true;
    }
    m_box.setReadOnly(true);
    m_fillTimer.start();
    emit fillProgress(static_cast<qint64>(m_fillAt), static_cast<qint64>(m_fillText.size()));
}

void LogTextBox::fillNext() {
    {
        const QScopedValueRollback<bool> writing(m_writing, true);
        const std::size_t end = stepEnd(m_fillText, m_fillAt);
        QTextCursor cursor(m_box.document());
        cursor.movePosition(QTextCursor::End);
        Lines lines{m_ends, m_lineBytes};
        cursor.insertText(boxText(std::string_view(m_fillText).substr(m_fillAt, end - m_fillAt),
                                  lines, m_fillRun));
        m_size += lines.size;
        m_fillAt = end;
    }
    const auto total = static_cast<qint64>(m_fillText.size());
    if (!isFilling()) {
        endFill();
        emit fillProgress(total, total);
        return;
    }
    emit fillProgress(static_cast<qint64>(m_fillAt), total);
}

void LogTextBox::finishFill() {
    while (isFilling()) {
        fillNext();
    }
}

void LogTextBox::endFill() {
    m_fillTimer.stop();
    std::string().swap(m_fillText);
    m_fillAt = 0;
    m_box.document()->setUndoRedoEnabled(true);
    if (m_holdingReadOnly) {
        m_holdingReadOnly = false;
        m_box.setReadOnly(m_wasReadOnly);
    }
    forgetUndo();
}

bool LogTextBox::prepend(std::string_view text) {
    QTextDocument& document = *m_box.document();
    bool exact = true;
    {
        const QScopedValueRollback<bool> writing(m_writing, true);
        EndList ends;
        ByteList bytes{0};
        Lines lines{ends, bytes};
        int run = 0;
        const QString boxed = boxText(text, lines, run, &exact);
        // Undo would replay the user's edits at positions this insert has moved; Qt drops the
        // undo history when undo is turned off, as it does for any program write.
        const bool undo = document.isUndoRedoEnabled();
        document.setUndoRedoEnabled(false);
        QTextCursor cursor(&document);
        cursor.movePosition(QTextCursor::Start);
        cursor.insertText(boxed);
        document.setUndoRedoEnabled(undo);
        // The text's last line, without an end of its own, runs on into the first block.
        m_lineBytes.front() += bytes.back();
        bytes.pop_back();
        m_ends.insert(m_ends.begin(), ends.begin(), ends.end());
        m_lineBytes.insert(m_lineBytes.begin(), bytes.begin(), bytes.end());
        m_size += lines.size;
    }
    forgetUndo();
    return exact;
}

void LogTextBox::forgetHistory() {
    m_box.document()->clearUndoRedoStacks();
    forgetUndo();
}

std::string LogTextBox::text() const {
    // The raw text is the document's own buffer: every block break in it is a U+2029, and
    // unlike toPlainText() it keeps no-break spaces and U+2028 as they are.
    const QString raw = m_box.document()->toRawText();
    std::string out;
    out.reserve(m_size);
    std::size_t brk = 0;
    const QStringView units(raw);
    qsizetype from = 0;
    for (qsizetype at = units.indexOf(QChar(BreakChar)); at >= 0;
         at = units.indexOf(QChar(BreakChar), from)) {
        appendUnits(out, units.sliced(from, at - from));
        out.append(endBytes(brk < m_ends.size() ? m_ends[brk] : std::uint8_t{CrLf}));
        ++brk;
        from = at + 1;
    }
    appendUnits(out, units.sliced(from));
    return out;
}

std::size_t LogTextBox::byteOffset(std::size_t block) const {
    // Summed from the nearer end of the log.
    std::size_t sum = 0;
    if (block <= m_lineBytes.size() / 2) {
        auto end = m_ends.begin();
        for (auto bytes = m_lineBytes.begin(); bytes != m_lineBytes.begin() + block; ++bytes) {
            sum += *bytes + endLength(*end++);
        }
        return sum;
    }
    for (auto bytes = m_lineBytes.begin() + block; bytes != m_lineBytes.end(); ++bytes) {
        sum += *bytes;
    }
    for (auto end = m_ends.begin() + block; end != m_ends.end(); ++end) {
        sum += endLength(*end);
    }
    return m_size - sum;
}

std::string LogTextBox::blockBytes(int first, int last) const {
    std::string out;
    QTextBlock block = m_box.document()->findBlockByNumber(first);
    for (int number = first; number <= last && block.isValid(); ++number, block = block.next()) {
        appendUnits(out, block.text());
        if (number < last) {
            out.append(endBytes(m_ends[static_cast<std::size_t>(number)]));
        }
    }
    return out;
}

void LogTextBox::recount() {
    const QTextDocument& document = *m_box.document();
    m_lineBytes.clear();
    m_size = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        m_lineBytes.push_back(blockLength(block.text()));
        m_size += m_lineBytes.back();
    }
    for (const std::uint8_t end : m_ends) {
        m_size += endLength(end);
    }
}

void LogTextBox::forgetUndo() {
    m_undo.clear();
    m_undoSteps = m_box.document()->availableUndoSteps();
    m_commandAdded = false;
}

void LogTextBox::contentsChange(int position, int removed, int added) {
    if (m_writing) {
        return;
    }
    const QTextDocument& document = *m_box.document();
    const int undoSteps = document.availableUndoSteps();
    // Qt announces each new undo step of an edit before it reports the change; an undo or a
    // redo adds none and only moves through the steps.
    const bool commandAdded = std::exchange(m_commandAdded, false);
    const auto breaks = static_cast<std::size_t>(document.blockCount() - 1);
    // The change's blocks are [first, last] now and were [first, first + gone]: the breaks it
    // removed and made lie between the block it starts in and the block its inserted text ends
    // in. Qt reports an undo or redo of several commands as one change over all of them.
    const int first = blockNumber(document, position);
    const int last =
        blockNumber(document, std::min(position + added, document.characterCount() - 1));
    const int made = last - first;
    const int gone = made + static_cast<int>(m_ends.size()) - static_cast<int>(breaks);
    bool followed = gone >= 0 && first + gone <= static_cast<int>(m_ends.size());
    // The bytes the change replaced, read before its breaks' ends are updated.
    std::size_t offset = 0;
    std::size_t replaced = 0;
    if (followed) {
        offset = byteOffset(static_cast<std::size_t>(first));
        replaced = byteOffset(static_cast<std::size_t>(first + gone)) - offset +
                   m_lineBytes[static_cast<std::size_t>(first + gone)];
    }
    // A kept step applied outside the change would change bytes this does not re-read.
    const auto inside = [&](const Step& step) {
        return step.first >= first &&
               step.first + static_cast<int>(std::max(step.before.size(), step.after.size())) <=
                   first + std::max(gone, made);
    };
    if (!commandAdded && undoSteps < m_undoSteps) {
        for (auto it = m_undo.upper_bound(m_undoSteps); it != m_undo.begin();) {
            --it;
            if (it->first <= undoSteps) {
                break;
            }
            for (auto step = it->second.rbegin(); step != it->second.rend(); ++step) {
                followed = followed && inside(*step);
                replaceRange(m_ends, static_cast<std::size_t>(step->first), step->after.size(),
                             step->before);
            }
        }
    } else if (!commandAdded && undoSteps > m_undoSteps) {
        for (auto it = m_undo.upper_bound(m_undoSteps);
             it != m_undo.end() && it->first <= undoSteps; ++it) {
            for (const Step& step : it->second) {
                followed = followed && inside(step);
                replaceRange(m_ends, static_cast<std::size_t>(step.first), step.before.size(),
                             step.after);
            }
        }
    } else if (removed != 0 || added != 0) {
        // An edit of the user's: whatever could still have been redone is gone.
        m_undo.erase(m_undo.upper_bound(m_undoSteps), m_undo.end());
        // The breaks the user made are CR LF, and the break after the edit keeps its end, so a
        // line's end moves with the line's tail. Qt reports a changed format as the same
        // characters removed and added again (Enter on an empty line does that to the break it
        // stands on); such a break stays as it was.
        const bool sameBreaks = removed == added && made == gone;
        if (followed && (made || gone) && !sameBreaks) {
            Step step{first, Ends(m_ends.begin() + first, m_ends.begin() + first + gone),
                      Ends(static_cast<std::size_t>(made), CrLf)};
            replaceRange(m_ends, static_cast<std::size_t>(first), step.before.size(), step.after);
            m_undo[undoSteps].push_back(std::move(step));
        }
    }
    if (m_ends.size() != breaks) {
        // Only a change this does not follow gets here: the box stays the truth, and a break
        // whose end is unknown is a CR LF.
        m_ends.resize(breaks, CrLf);
        m_undo.clear();
        followed = false;
    }
    m_undoSteps = undoSteps;
    if (!followed) {
        const std::size_t before = m_size;
        recount();
        emit edited(0, before, text());
        return;
    }
    // The changed blocks counted anew; the others are as they were.
    std::vector<std::uint32_t> counted;
    QTextBlock block = document.findBlockByNumber(first);
    for (int number = first; number <= last; ++number, block = block.next()) {
        counted.push_back(blockLength(block.text()));
    }
    replaceRange(m_lineBytes, static_cast<std::size_t>(first), static_cast<std::size_t>(gone + 1),
                 counted);
    const std::string bytes = blockBytes(first, last);
    m_size = m_size - replaced + bytes.size();
    emit edited(offset, replaced, bytes);
}

} // namespace zeltak
