#pragma once

#include <string>

// The program's command line, read before anything needs a display: --help, --help-all and
// --version are answered, the options every Qt program takes are let through to Qt, and
// anything else is refused with one message in the user's language and status 2.
namespace CommandLine {

enum class Language { English, Italian };

// The language of the program's messages on the terminal, from the POSIX locale variables
// (LC_ALL, then LC_MESSAGES, then LANG): Italian for an Italian locale, English otherwise.
Language language(const char* lcAll, const char* lcMessages, const char* lang);
Language userLanguage(); // the same, read from this process's environment

struct Outcome
{
    enum Action {
        Run,    // start the program; Qt takes its own options from the same arguments
        Answer, // print `text` on the standard output and end with status 0
        Refuse, // print `text` on the error output and end with status 2
    };
    Action action = Run;
    std::string text;
    int status = 0;
    bool namesDisplay = false;  // -display was given: an X11 display was asked for
    bool namesPlatform = false; // -platform was given
};

// Exit status for a command line the program does not understand, as the shell's own tools use it.
constexpr int BadUsage = 2;

Outcome read(int argc, const char* const argv[], Language language);

} // namespace CommandLine
