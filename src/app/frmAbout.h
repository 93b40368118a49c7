#pragma once

#include <QDialog>

class QLabel;
class QTimer;
struct Platform;

// frmAbout: the greeting window with the product title, a three-picture animation, the
// logo and the notes. It has no close box; "Chiudi" is its only way out.
class frmAbout : public QDialog
{
    Q_OBJECT

public:
    frmAbout(const Platform& platform, QWidget* parent = nullptr);

    // Which of the pictures Image1, Image2, Image3 `Main` shows: 1, 2 or 3.
    int currentFrame() const { return m_frame; }

    // Escape and the window manager's close request would bypass "Chiudi".
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showFrame(int frame);
    void nextFrame();

    QLabel* m_main = nullptr;
    QLabel* m_images[3] = {};
    QTimer* m_timer = nullptr;
    int m_frame = 1;
};
