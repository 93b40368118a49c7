#pragma once

class QPlainTextEdit;

// Keeps the notes box quick with a note of one long word. Lines are broken at blanks; a word
// longer than a line is laid out by trying all the rest of it on every line, in time that grows
// with the square of its length (seconds for a few hundred KiB). While the note holds such a
// word, its lines break anywhere instead, which takes time in step with the note's length.
namespace NotesWrap {

// Chooses the box's wrapping for every note it is given or that is typed or pasted into it.
void follow(QPlainTextEdit* notes);

// Words longer than this break anywhere.
constexpr int LongWord = 1000;

} // namespace NotesWrap
