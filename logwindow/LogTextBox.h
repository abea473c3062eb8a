#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class QPlainTextEdit;

namespace zeltak {

// The history log in a QPlainTextEdit, kept byte-exact both ways. The box turns CR LF, a lone
// CR, a lone LF, U+2029, U+FDD0 and U+FDD1 alike into block breaks, so this keeps, beside the
// box, which line end each break stands for; the log's text is the box's text with those ends.
//
// Qt lays out a block in time that grows with the square of its length when it has no spaces
// to wrap at, and a keystroke lays its block out anew; so a very long line goes into the box
// as several blocks joined by breaks that stand for no bytes at all.
//
// Qt's undo stack re-creates blocks it removed as new blocks, so the ends of the breaks an edit
// removed are kept here per undo step and put back when Qt undoes or redoes that step.
//
// Beside each block it also keeps how many bytes of the log the block's text stands for, so that
// an edit is reported as the bytes it replaced and the bytes it put there: a keystroke then
// costs the history log the line it changed, not a copy of the whole text.
class LogTextBox final : public QObject {
    Q_OBJECT

public:
    // Lines longer than this many UTF-16 units are shown in pieces of this length.
    static constexpr int LongLine = 4096;
    // A fill puts about this many bytes into the box per turn of the event loop.
    static constexpr std::size_t FillStep = 128 * 1024;

    // Owned by box, as its child.
    explicit LogTextBox(QPlainTextEdit& box);
    ~LogTextBox() override;

    // The box's text := text, leaving nothing to undo. The first step goes in at once; a longer
    // text follows step by step from the event loop, and until it is all in, the box takes no
    // edits and text() is the part already in.
    void fill(std::string text);
    // Puts the rest of a pending fill into the box at once.
    void finishFill();
    bool isFilling() const { return m_fillAt < m_fillText.size(); }

    // text goes in above the first line, leaving the rest of the box (and a pending fill) as it
    // is, and nothing to undo. False when text is not UTF-8: the box then gives back other
    // bytes than it was given.
    bool prepend(std::string_view text);

    // The box's text, every line with its own line end.
    std::string text() const;
    // Its length in bytes, without building it.
    std::size_t size() const { return m_size; }

    // Qt's undo and redo history goes; the text stays.
    void forgetHistory();

signals:
    // The user changed the box (typing, pasting, undo, redo): text() is the new log, which is
    // the old one with `removed` bytes at `offset` replaced by `added`.
    void edited(std::size_t offset, std::size_t removed, const std::string& added);
    // A fill has put done of total bytes into the box; done == total once it is complete.
    void fillProgress(qint64 done, qint64 total);

private:
    using Ends = std::vector<std::uint8_t>;
    // Per block break and per block: a log of many lines takes entries at its front.
    using EndList = std::deque<std::uint8_t>;
    using ByteList = std::deque<std::uint32_t>;
    // What a piece of text becomes in the box beside its characters: the ends of the breaks it
    // makes, the bytes of each block it adds to (the first continues the box's last block),
    // and all its bytes.
    struct Lines {
        EndList& ends;
        ByteList& bytes;
        std::size_t size = 0;
    };
    // What one change did to the breaks: those at [first, first + before.size()) were replaced
    // by after.
    struct Step {
        int first = 0;
        Ends before;
        Ends after;
    };

    void contentsChange(int position, int removed, int added);
    void fillNext();
    void endFill();
    // The text turned into what the box holds, its breaks and bytes appended to lines; run is
    // the length of the line so far, carried across calls. exact is false when text is not
    // UTF-8.
    QString boxText(std::string_view text, Lines& lines, int& run, bool* exact = nullptr) const;
    // Where block starts in the log, in bytes.
    std::size_t byteOffset(std::size_t block) const;
    // The log's bytes of blocks [first, last], with the ends between them.
    std::string blockBytes(int first, int last) const;
    // Counts every block's bytes anew from the box.
    void recount();
    // After a program write: Qt's undo history is gone, and so are the steps kept for it.
    void forgetUndo();

    QPlainTextEdit& m_box;
    // The line end of each block break, in order: always one fewer than the box's blocks.
    EndList m_ends;
    // The bytes of each block's text without its end: always as many as the box's blocks.
    ByteList m_lineBytes{0};
    // All bytes of the log the box holds.
    std::size_t m_size = 0;

    // The undo steps Qt had when the last change was seen, and whether Qt has added one since.
    int m_undoSteps = 0;
    bool m_commandAdded = false;
    // The steps of each user edit that changed breaks, by the number of undo steps Qt has
    // right after it.
    std::map<int, std::vector<Step>> m_undo;

    bool m_writing = false;
    std::string m_fillText;
    std::size_t m_fillAt = 0;
    int m_fillRun = 0;
    // The box is read-only for a fill; m_wasReadOnly is what it was before.
    bool m_holdingReadOnly = false;
    bool m_wasReadOnly = false;
    QTimer m_fillTimer;
};

} // namespace zeltak
