# Italian texts of the manual page (roff: \(`a is "à", \(`e is "è", \('e is "é").
set(MAN_MANUAL [=[Comandi utente]=])
set(MAN_H_NAME [=[NOME]=])
set(MAN_H_SYNOPSIS [=[SINTASSI]=])
set(MAN_H_DESCRIPTION [=[DESCRIZIONE]=])
set(MAN_H_OPTIONS [=[OPZIONI]=])
set(MAN_H_EXIT [=[STATO DI USCITA]=])
set(MAN_H_ENVIRONMENT [=[AMBIENTE]=])
set(MAN_H_FILES [=[FILE]=])
set(MAN_OPTIONS [=[opzioni]=])
set(MAN_DISPLAY [=[schermo]=])
set(MAN_NAME [=[nome]=])
set(MAN_SUMMARY [=[orologio con allarme, rubrica e altre piccole utilit\(`a]=])
set(MAN_DESCRIPTION [=[.B pravento
apre una finestra con tre schede.
.B Sistema
mostra l'orologio e un allarme che suona un file WAV una volta o finch\('e non lo si spegne,
la data di sistema con il calendario del mese, le informazioni di sistema e lo spazio di un volume.
.B Rubrica
\(`e una rubrica conservata in un file di database.
.B Altre Utility
cambia lo sfondo della scrivania, mostra immagini e riproduce suoni e video,
e codifica un file con una password.
.PP
Il menu
.B Guida
apre il manuale del programma.]=])
set(MAN_OPT_HELP [=[Mostra le opzioni ed esce.]=])
set(MAN_OPT_HELP_ALL [=[Mostra le opzioni, comprese quelle comuni a tutti i programmi Qt, ed esce.]=])
set(MAN_OPT_VERSION [=[Mostra la versione ed esce.]=])
set(MAN_QT_OPTIONS [=[Il programma accetta anche le opzioni comuni a tutti i programmi Qt, tra cui:]=])
set(MAN_OPT_PLATFORM [=[Usa il sistema di finestre indicato (per esempio
.B xcb
o
.BR wayland ).]=])
set(MAN_OPT_DISPLAY [=[Si collega allo schermo X11 indicato invece di quello di
.BR DISPLAY .]=])
set(MAN_OPT_REVERSE [=[Dispone la finestra da destra a sinistra.]=])
set(MAN_EXIT_0 [=[Il programma \(`e stato chiuso normalmente, oppure ha mostrato la guida alle opzioni o la versione.]=])
set(MAN_EXIT_2 [=[La riga di comando contiene un'opzione sconosciuta o un argomento non previsto.]=])
set(MAN_ENV_QPA [=[Il sistema di finestre da usare.
In una sessione Wayland che offre anche X11 il programma sceglie X11,
perch\('e solo l\(`i pu\(`o collocare le proprie finestre; un valore indicato qui viene sempre rispettato.]=])
set(MAN_FILE_HELP [=[Il manuale del programma, aperto dal menu
.BR Guida .]=])
set(MAN_FILE_SOUND [=[Il suono dell'allarme, usato quando la cartella di avvio non ne contiene uno con lo stesso nome.]=])
set(MAN_FILE_ARCHIVE [=[L'archivio della rubrica, nella cartella da cui il programma \(`e stato avviato.]=])
