/*
 * Gives the main window's status-line hints: table() maps each control's name to its Italian hint,
 * and silentControls() lists further names. Keys are case-sensitive and must match the control
 * names exactly, including the "(n)" index of a control array, as in "OptAlarm(1)" beside
 * "optModo(1)". Controls with nothing to tell map to HintLine::Clear instead of a text.
 */
#include "app/MainHints.h"

#include "ui/HintLine.h"

namespace MainHints {

QHash<QString, QString> table()
{
    // Kept in a QString once, so every container and label entry below shares the same value.
    const QString clear = HintLine::Clear;
    // All keys are distinct, and several keys may share one text. The two hour fields and the
    // alarm fields, for example, both read "Imposta ora".
    QHash<QString, QString> hints{
        // bottom panel and tab control
        {"SSPanel2", clear},
        {"Frame5", clear},
        {"cmdRiduci", "Riduce a icona"},
        {"cmdChiudi", "Esce dal programma"},
        {"SSTab1", clear},
        // "Sistema "
        {"Frame4", clear},
        {"SSPanel1", clear},
        {"Label1(0)", clear},
        {"Label1(1)", clear},
        {"Label1(2)", clear},
        {"Label2", clear},
        {"Label3", clear},
        {"Label4", clear},
        {"txtImpostaora(0)", "Imposta ora"},
        {"txtImpostallarme(0)", "Imposta ora"},
        {"txtImpostaora(1)", "Imposta minuti"},
        {"txtImpostallarme(1)", "Imposta minuti"},
        {"txtImpostaora(2)", "Imposta secondi"},
        {"txtImpostallarme(2)", "Imposta secondi"},
        {"cmdCambiaOra", "Applica nuova ora"},
        {"Frame1", clear},
        {"Frame2", clear},
        {"OptAlarm(1)", "Allarme inserito"},
        {"OptAlarm(0)", "Allarme disinserito"},
        {"Frame3", clear},
        {"optModo(1)", "Suono interrotto"},
        {"optModo(0)", "Suono continuo"},
        {"txtNomeSuono", "Nome file sonoro"},
        {"cmdSelezionaSuono", "Seleziona il file sonoro per l'allarme"},
        {"cmdProvaSuono", "Prova file sonoro"},
        {"Frame8", clear},
        {"sspDataSistema", clear},
        {"cmdLanciaFormCal", "Seleziona nuova data"},
        {"Frame10", clear},
        {"cmdSysInfo", "Informazioni dettagliate Sistema"},
        {"cmdAggiornaInf", "Aggiorna"},
        {"Frame9", clear},
        {"cmdAggiornaDRV", "Rilegge l'unità selezionata"},
        // "Rubrica"
        {"Frame11", clear},
        {"sscCreaArc", "Crea nuovo archivio"},
        {"sscShowTel", "Compone tramite modem il numero telefonico"},
        {"cmdNuovaScheda", "Nuova scheda"},
        {"cmdSalvaScheda", "Salva scheda"},
        {"cmdTrovaScheda", "Trova scheda"},
        {"cmdCancellaScheda", "Cancella scheda"},
        {"cmdCaricaDb", "Carica archivio"},
        {"cmdOrdina", "Ordina le schede per indice"},
        {"dbNomi", "Scorre le schede"},
        // "Altre Utility"
        {"Frame6", clear},
        {"chkWallPos", "Posiziona sfondo"},
        {"txtFilename", "Percorso e nome del file selezionato"},
        {"cmdSelezionaWall", "Seleziona file immagine"},
        {"cmdNoWall", "Cancella sfondo"},
        {"Frame7", clear},
        {"pctDisegno", "Display"},
        {"cmdSelMedia", "Visualizza o riproduce file immagine, sonoro o filmato"},
        {"cmdStopMedia", "Ferma la riproduzione"},
        {"Frame12", clear},
        {"cmdCodifica", "Codifica il file selezionato"},
        {"cmdDecodifica", "Decodifica il file selezionato"},
        {"cmdDialogo", "Carica una finestra di dialogo per la selezione"},
        {"cmdView", "Visualizza il file selezionato"},
        {"txtFile", "Percorso e nome del file selezionato"},
    };
    // Adds txtCampo(0) to txtCampo(10), eleven entries, all mapped to the clear value.
    for (int i = 0; i <= 10; ++i)
        hints.insert(QStringLiteral("txtCampo(%1)").arg(i), clear);
    return hints;
}

QStringList silentControls()
{
    // None of these names appears in table(), so they get no hint text of their own.
    QStringList names{"vscImpostaora",  "vscImpostallarme", "lblFumetto",   "LblWinVersion", "Label6",
                      "lblRisoluzione", "Label7",           "lblNumColori", "LblDiskSpace",  "Drive1",
                      "cboOrdina",      "SSPanel3",         "Label8",       "Img3",          "imgOrologio",
                      "imgSfondi"};
    // Adds lblCampo(0) to lblCampo(11), twelve names: one more than the txtCampo entries in
    // table().
    for (int i = 0; i <= 11; ++i)
        names << QStringLiteral("lblCampo(%1)").arg(i);
    return names;
}

} // namespace MainHints
