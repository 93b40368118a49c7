#pragma once

#include <QPixmap>
#include <QWidget>

// An image control: shows a picture, takes the picture's size unless it stretches the
// picture to its own, and reports presses, releases and clicks with the window
// system's button and shift codes (see PictureBox).
class ImageBox : public QWidget
{
    Q_OBJECT

public:
    explicit ImageBox(QWidget* parent = nullptr);

    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const { return m_picture; }
    void setStretch(bool stretch);
    bool stretch() const { return m_stretch; }

signals:
    void clicked();
    void mouseDown(int button, int shift, double x, double y);
    void mouseUp(int button, int shift, double x, double y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateOpaque();

    QPixmap m_picture;
    bool m_stretch = false;
    bool m_pressed = false;                // a click needs the left press on the image too
    const void* m_advisedPixels = nullptr; // the window's pixels last given the huge-page advice
};
