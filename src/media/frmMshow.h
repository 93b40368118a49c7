#pragma once

#include "platform/Platform.h"

#include <QDialog>
#include <QPointer>
#include <QSizeF>

class ImageBox;
class MetafileDrawing;
class MMControl;
class PictureBox;
class QTimer;
class RandomDots;

// The media viewer: shows a chosen picture in a window of its own, plays a chosen sound or
// video through its device mciOne while random dots appear in the main window's drawing
// pctDisegno, and brings the file dialog back after each one until the user cancels it.
//
// The window is "loaded" on first use and stays hidden except while it shows a picture,
// modal. Unloading it (closing the picture, cancelling the dialog) stops both timers and
// releases the device; the next use loads it again from scratch.
class frmMshow : public QDialog
{
    Q_OBJECT

public:
    static const QString DialogTitle; // "Pravento 1.0 - Seleziona file"
    static const QString DialogFilter;
    static const QString NotFound;            // "File non trovato: "
    static const QString PictureFailureTitle; // "Orlavi 1.0"
    static constexpr double MinimumWidthTwips = 2500;

    frmMshow(const Platform& platform, PictureBox* pctDisegno, RandomDots& dots, QWidget* parent = nullptr);
    ~frmMshow() override;

    bool isLoaded() const { return m_loaded; }

    // Switches tmrOne on: the file dialog opens 1 ms later. Loads the window if needed.
    void switchOnSelection();
    // Sends a command to mciOne, loading the window (hidden) if needed.
    void sendToDevice(const QString& command);

    // Dispatches the chosen file by its name's ending: shows a picture (and returns when the
    // user has closed it), starts playing a sound or video, or does nothing. `nativeName` is
    // the same name as the file system spells it, when the text does not say it exactly.
    void ApriMedia(const QString& name, const QByteArray& nativeName = {});

    // The largest picture, in pixels, that the window placed by Form_Load shows whole on the
    // screen: a metafile larger than this is drawn to fit it.
    QSize visibleArea() const;

    // A metafile is drawn while the windows keep painting, under a wait pointer; past this
    // long a box offers to cancel it (ms).
    static constexpr int CancelBoxAfterMs = 400;

    // The outer window size (twips) for a picture of the given size when the window's frame
    // takes `frame`: the inner area fits the picture, but never narrower than 2500 twips.
    static QSizeF windowSizeFor(QSizeF pictureTwips, QSizeF frameTwips);

    void unload();

    // One tick of tmrDisegnoCas: one random dot on pctDisegno.
    void tmrDisegnoCas_Timer();

    // For tests: the parts the window is built from (valid while loaded).
    QTimer* tmrOne() const { return m_tmrOne; }
    QTimer* tmrDisegnoCas() const { return m_tmrDisegnoCas; }
    MMControl* mciOne() const { return m_mciOne; }
    ImageBox* imgOne() const { return m_imgOne; }

signals:
    // The picture window is on screen, modal (the activation handler has sized it).
    void pictureShown();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ensureLoaded();
    void Form_Load();
    void Form_Activate();
    void tmrOne_Timer();
    void mciOne_Done(int code);
    // Waits for a metafile being drawn; false when the user cancelled it.
    bool waitForDrawing(MetafileDrawing& drawing);

    Platform m_platform;
    QPointer<PictureBox> m_pctDisegno;
    RandomDots& m_dots;
    QTimer* m_tmrOne = nullptr;
    QTimer* m_tmrDisegnoCas = nullptr;
    MMControl* m_mciOne = nullptr;
    ImageBox* m_imgOne = nullptr;
    QSizeF m_pictureTwips;
    bool m_loaded = false;
    bool m_selecting = false;
    bool m_drawing = false;
};
