# English texts of the manual page.
set(MAN_MANUAL [=[User Commands]=])
set(MAN_H_NAME [=[NAME]=])
set(MAN_H_SYNOPSIS [=[SYNOPSIS]=])
set(MAN_H_DESCRIPTION [=[DESCRIPTION]=])
set(MAN_H_OPTIONS [=[OPTIONS]=])
set(MAN_H_EXIT [=[EXIT STATUS]=])
set(MAN_H_ENVIRONMENT [=[ENVIRONMENT]=])
set(MAN_H_FILES [=[FILES]=])
set(MAN_OPTIONS [=[options]=])
set(MAN_DISPLAY [=[display]=])
set(MAN_NAME [=[name]=])
set(MAN_SUMMARY [=[clock with alarm, address book and other small utilities]=])
set(MAN_DESCRIPTION [=[.B pravento
opens one window with three tabs, and an Italian user interface.
.B Sistema
shows the clock and an alarm that plays a WAV file once or until it is switched off,
the system date with a month calendar, system information and the space of a volume.
.B Rubrica
is an address book kept in a database file.
.B Altre Utility
changes the desktop wallpaper, shows pictures and plays sounds and videos,
and encodes a file with a password.
.PP
The menu
.B Guida
opens the program's manual.]=])
set(MAN_OPT_HELP [=[Show the options and exit.]=])
set(MAN_OPT_HELP_ALL [=[Show the options, those common to all Qt programs included, and exit.]=])
set(MAN_OPT_VERSION [=[Show the version and exit.]=])
set(MAN_QT_OPTIONS [=[The program also takes the options common to all Qt programs, among them:]=])
set(MAN_OPT_PLATFORM [=[Use the named window system (for example
.B xcb
or
.BR wayland ).]=])
set(MAN_OPT_DISPLAY [=[Connect to the named X11 display instead of that of
.BR DISPLAY .]=])
set(MAN_OPT_REVERSE [=[Lay the window out from right to left.]=])
set(MAN_EXIT_0 [=[The program was closed normally, or it showed its options or its version.]=])
set(MAN_EXIT_2 [=[The command line holds an unknown option or an unexpected argument.]=])
set(MAN_ENV_QPA [=[The window system to use.
On a Wayland session that also offers X11 the program chooses X11,
where alone it can place its own windows; a value given here is always kept.]=])
set(MAN_FILE_HELP [=[The program's manual, opened from the menu
.BR Guida .]=])
set(MAN_FILE_SOUND [=[The alarm's sound, used when the start folder holds none of the same name.]=])
set(MAN_FILE_ARCHIVE [=[The address book's archive, in the folder the program was started from.]=])
