/*
 * Watches each change to the notes' document and picks the wrap mode from the blocks the change
 * touched. It switches to breaking anywhere once one of those blocks holds a run of more than
 * LongWord non-blank characters.
 */
#include "addressbook/NotesWrap.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

namespace {

bool hasLongWord(const QString& text)
{
    if (text.size() <= NotesWrap::LongWord)
        return false;
    int run = 0;
    for (QChar c : text) {
        // Any blank restarts the run, so a note of 1001 characters with no blank returns true at
        // its last character.
        run = c.isSpace() ? 0 : run + 1;
        if (run > NotesWrap::LongWord)
            return true;
    }
    return false;
}

} // namespace

namespace NotesWrap {

void follow(QPlainTextEdit* notes)
{
    QObject::connect(notes->document(), &QTextDocument::contentsChange, notes, [notes](int position, int, int added) {
        QTextDocument* document = notes->document();
        // characterCount includes one closing separator, so a 5-character note set whole arrives
        // as position 0, added 5, against a count of 6.
        const bool whole = position == 0 && added >= document->characterCount() - 1;
        bool longWord = false;
        const QTextBlock last = document->findBlock(position + added);
        for (QTextBlock b = document->findBlock(position); b.isValid() && !longWord; b = b.next()) {
            longWord = hasLongWord(b.text());
            if (b == last)
                break;
        }
        const auto mode = longWord ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
        // A new note sets the mode afresh; typing only ever turns to breaking anywhere.
        if ((whole || longWord) && notes->wordWrapMode() != mode)
            notes->setWordWrapMode(mode);
    });
}

} // namespace NotesWrap
