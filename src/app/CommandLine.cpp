/*
 * Decides, before Qt starts, what to do with the program's arguments. read walks argv once. It
 * checks that every argument is UTF-8, notes a help or version request, and checks other options
 * against the qtOptions table, consuming the value of those that take one. The first help or
 * version request wins, but it is only answered after every argument has passed. Any refusal
 * returns at once with status BadUsage. language picks Italian or English from the locale
 * variables, and each message is a Text pair from which in() picks one side.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace CommandLine {

namespace {

// One message in both languages; in() returns the side for the chosen language.
struct Text
{
    const char* english = nullptr;
    const char* italian = nullptr;
};

const char* in(Language language, const Text& text)
{
    return language == Language::Italian ? text.italian : text.english;
}

// The options Qt itself takes from a program's command line (Qt Gui, Qt Widgets and the X11
// platform), each written with one dash or two. They are let through untouched: Qt removes
// those it uses when the application object is made. "-style=NAME" and "-stylesheet=FILE" are
// also taken in one word.
struct QtOption
{
    // Written without dashes, and matched exactly and case-sensitively by qtOption.
    const char* name;
    Text value; // what the value stands for; none when the option takes none
    Text help;
};

// The order here is the order of the lines in --help-all.
constexpr std::array qtOptions{
    QtOption{"platform",
             {"NAME", "NOME"},
             {"the window system to use: xcb, wayland, offscreen...",
              "il sistema a finestre da usare: xcb, wayland, offscreen..."}},
    QtOption{"platformpluginpath",
             {"PATH", "PERCORSO"},
             {"where to look for window system plugins", "dove cercare i plugin dei sistemi a finestre"}},
    QtOption{"platformtheme", {"NAME", "NOME"}, {"the platform theme to use", "il tema della piattaforma da usare"}},
    QtOption{"plugin", {"NAME", "NOME"}, {"an input plugin to load", "un plugin di input da caricare"}},
    QtOption{"display",
             {"DISPLAY", "SCHERMO"},
             {"the X11 display to connect to, instead of that of DISPLAY",
              "lo schermo X11 a cui collegarsi, invece di quello di DISPLAY"}},
    QtOption{
        "name", {"NAME", "NOME"}, {"the windows' instance name on X11", "il nome d'istanza delle finestre su X11"}},
    QtOption{"visual", {"ID", "ID"}, {"the X11 visual to use", "il visual X11 da usare"}},
    QtOption{"qwindowgeometry",
             {"GEOMETRY", "GEOMETRIA"},
             {"the main window's size and place, as WxH+X+Y", "dimensioni e posizione della finestra, come LxA+X+Y"}},
    QtOption{"geometry",
             {"GEOMETRY", "GEOMETRIA"},
             {"the same as -qwindowgeometry, on X11", "come -qwindowgeometry, su X11"}},
    QtOption{"qwindowtitle", {"TITLE", "TITOLO"}, {"the main window's title", "il titolo della finestra principale"}},
    QtOption{"title", {"TITLE", "TITOLO"}, {"the same as -qwindowtitle, on X11", "come -qwindowtitle, su X11"}},
    QtOption{"qwindowicon", {"FILE", "FILE"}, {"the windows' icon", "l'icona delle finestre"}},
    QtOption{"icon", {"FILE", "FILE"}, {"the same as -qwindowicon, on X11", "come -qwindowicon, su X11"}},
    QtOption{"reverse", {}, {"lay the windows out from right to left", "disponi le finestre da destra a sinistra"}},
    QtOption{"session", {"ID", "ID"}, {"the session to restore", "la sessione da ripristinare"}},
    QtOption{"style", {"NAME", "NOME"}, {"the widget style to use", "lo stile dei controlli da usare"}},
    QtOption{"stylesheet", {"FILE", "FILE"}, {"a style sheet to apply", "un foglio di stile da applicare"}},
    QtOption{"widgetcount",
             {},
             {"print how many widgets were left at the end", "indica alla fine quanti controlli sono rimasti"}},
    QtOption{"testability", {}, {"load Qt's testability plugin", "carica il plugin di collaudo di Qt"}},
};

const Text usage{"Usage: pravento [options]\n"
                 "Clock with alarm, system date and information, address book and other small utilities.\n"
                 "\n"
                 "Options:\n"
                 "  -h, --help     show these options and exit\n"
                 "  --help-all     show these options and those every Qt program takes, and exit\n"
                 "  -v, --version  show the version and exit\n",
                 "Uso: pravento [opzioni]\n"
                 "Orologio con allarme, data e informazioni di sistema, rubrica e altre piccole utilità.\n"
                 "\n"
                 "Opzioni:\n"
                 "  -h, --help     mostra queste opzioni ed esce\n"
                 "  --help-all     mostra queste opzioni e quelle di ogni programma Qt, ed esce\n"
                 "  -v, --version  mostra la versione ed esce\n"};
const Text qtHeading{"\nOptions every Qt program takes:\n", "\nOpzioni di ogni programma Qt:\n"};
const Text seeHelp{"For the list of options: pravento --help\n", "Per l'elenco delle opzioni: pravento --help\n"};

// The --help text, followed by one line per Qt option with its value placeholder and help in the
// chosen language.
std::string helpAll(Language language)
{
    std::string text = in(language, usage);
    text += in(language, qtHeading);
    for (const QtOption& option : qtOptions) {
        std::string name = std::string("  -") + option.name;
        // Options that take no value leave `value` empty; the null english pointer is the test for
        // that.
        if (option.value.english)
            name += std::string(" ") + in(language, option.value);
        // Pads the name column to 31 characters, always leaving at least one space. For example, "
        // -reverse" is 10 characters and is padded to 31, so every help text starts in the same
        // column.
        name.resize(std::max<size_t>(name.size() + 1, 31), ' ');
        text += name + in(language, option.help) + "\n";
    }
    return text;
}

// Searches the table in order and returns null for an unknown name, so "Platform" is unknown.
const QtOption* qtOption(std::string_view name)
{
    for (const QtOption& option : qtOptions)
        if (name == option.name)
            return &option;
    return nullptr;
}

// Whether `bytes` is well-formed UTF-8: no stray continuation byte, no overlong form, no
// surrogate, nothing past U+10FFFF.
bool isUtf8(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        int more = 0;
        unsigned min = 0;
        unsigned code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // 0xC0 and 0xC1 are left out because they can only start overlong two-byte forms. Stray
        // continuation bytes (0x80 to 0xBF) and 0xF5 and up fall into the else branch and are
        // refused.
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1, min = 0x80, code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2, min = 0x800, code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3, min = 0x10000, code = lead & 0x07;
        } else {
            return false;
        }
        // The sequence's last byte would lie past the end, so the sequence is truncated.
        if (i + more >= bytes.size())
            return false;
        for (int k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // For example, E0 80 80 decodes to 0, below 0x800, so it is overlong. ED A0 80 gives
        // 0xD800, a surrogate. F4 90 80 80 gives 0x110000, beyond the last code point.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += more + 1;
    }
    return true;
}

// The message is "pravento: ", the fault, a newline and the pointer to --help. The status is
// BadUsage.
Outcome refuse(Language language, const std::string& fault)
{
    return {Outcome::Refuse, "pravento: " + fault + "\n" + in(language, seeHelp), BadUsage};
}

// Wraps the argument as it is in double quotes, with nothing inside escaped.
std::string quoted(std::string_view argument)
{
    return "\"" + std::string(argument) + "\"";
}

// An argument that is not text is not echoed back: it is named by its place.
Outcome refuseBytes(Language language, int place)
{
    return refuse(language, language == Language::Italian
                                ? "l'argomento " + std::to_string(place) + " non è testo UTF-8 valido"
                                : "argument " + std::to_string(place) + " is not valid UTF-8 text");
}

} // namespace

// The first of the three variables that is set and not empty decides, even if the later ones would
// say otherwise. None set gives English.
Language language(const char* lcAll, const char* lcMessages, const char* lang)
{
    const char* chosen = "";
    for (const char* value : {lcAll, lcMessages, lang})
        if (value && *value) {
            chosen = value;
            break;
        }
    const std::string_view name(chosen);
    // For example, "it", "it_IT.UTF-8" and "it@euro" give Italian, while "italian", "C" and
    // "en_US" give English.
    const bool italian = name.substr(0, 2) == "it" && (name.size() == 2 || std::strchr("_.@", name[2]));
    return italian ? Language::Italian : Language::English;
}

Language userLanguage()
{
    return language(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

Outcome read(int argc, const char* const argv[], Language language)
{
    // Only the first request is remembered, so "--version --help" prints the version.
    enum { None, Help, HelpAll, Version } asked = None;
    Outcome outcome;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (!isUtf8(argument))
            return refuseBytes(language, i);
        // Rejects "-" on its own and any word that does not start with a dash, such as a file
        // name.
        if (argument.size() < 2 || argument[0] != '-')
            return refuse(language, (language == Language::Italian ? "argomento non previsto " : "unexpected argument ")
                                        + quoted(argument));
        const auto set = [&asked](decltype(asked) answer) {
            if (asked == None)
                asked = answer;
        };
        if (argument == "-h" || argument == "--help") {
            set(Help);
            continue;
        }
        if (argument == "--help-all") {
            set(HelpAll);
            continue;
        }
        if (argument == "-v" || argument == "--version") {
            set(Version);
            continue;
        }
        // One or two dashes are both accepted. "--" alone leaves an empty name, which is reported
        // as an unknown option.
        std::string_view name = argument.substr(argument[1] == '-' ? 2 : 1);
        // Joined forms are accepted without the table. "-style" on its own is still found in the
        // table and takes the next argument as its value.
        if (name.starts_with("style=") || name.starts_with("stylesheet="))
            continue;
        const QtOption* option = qtOption(name);
        if (!option)
            return refuse(language, (language == Language::Italian ? "opzione sconosciuta " : "unknown option ")
                                        + quoted(argument));
        // The next argument is taken as the value whatever it looks like. In "-display -v", "-v"
        // becomes the display and is not read as --version.
        if (option->value.english) {
            if (i + 1 >= argc)
                return refuse(language, language == Language::Italian
                                            ? "l'opzione " + quoted(argument) + " vuole un valore"
                                            : "the option " + quoted(argument) + " needs a value");
            // `i` has already moved to the value, so a bad value is reported by its own place.
            if (!isUtf8(argv[++i]))
                return refuseBytes(language, i);
        }
        // Set for "-display" and "--display" alike, since `name` has its dashes removed.
        outcome.namesDisplay = outcome.namesDisplay || name == "display";
        outcome.namesPlatform = outcome.namesPlatform || name == "platform";
    }
    // Reached only when no argument was refused, so "--help" together with an unknown option still
    // refuses.
    switch (asked) {
    case Help: return {Outcome::Answer, in(language, usage), 0};
    case HelpAll: return {Outcome::Answer, helpAll(language), 0};
    case Version: return {Outcome::Answer, "Pravento " PRAVENTO_VERSION "\n", 0};
    case None: break;
    }
    // Run, carrying the display and platform flags for the caller.
    return outcome;
}

} // namespace CommandLine
