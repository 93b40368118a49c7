#include "sysinfo/DiskSpaceFrame.h"

#include "platform/CurrentDirectory.h"
#include "platform/MountTable.h"
#include "platform/Volumes.h"
#include "sysinfo/SystemFacts.h"
#include "ui/Controls.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <functional>
#include <utility>

namespace {

// A drive list that looks at the mounted volumes again each time it drops down, so that a
// stick plugged in after start-up can be chosen.
class DriveList : public QComboBox
{
public:
    DriveList(QWidget* parent, std::function<void()> beforePopup)
        : QComboBox(parent)
        , m_beforePopup(std::move(beforePopup))
    {
    }

    void showPopup() override
    {
        m_beforePopup();
        // Long mount points stay readable in the open list.
        view()->setMinimumWidth(view()->sizeHintForColumn(0) + 24);
        QComboBox::showPopup();
    }

private:
    std::function<void()> m_beforePopup;
};

} // namespace

DiskSpaceFrame::DiskSpaceFrame(const Platform& platform, QWidget* parent)
    : QGroupBox(parent)
    , m_platform(platform)
{
    Controls::setUpFrame(this, "Frame9", "Spazio disco", 3000, 2508, 2676, 1608);
    m_text = Controls::label(this, "LblDiskSpace", "Label1", 156, 312);

    m_drives = new DriveList(this, [this] { fillDriveList(); });
    m_drives->setFont(Fonts::small());
    Controls::place(m_drives, "Drive1", 168, 1116, 2004, 252);
    Controls::setBackground(m_drives, Colors::LightGrey);
    m_drives->setToolTip(QStringLiteral("Unità di cui leggere lo spazio"));
    m_drives->setAccessibleName(m_drives->toolTip());
    m_drives->view()->setAccessibleName(m_drives->toolTip());
    QPushButton* reread = Controls::ellipsisButton(this, "cmdAggiornaDRV", 2244, 1116);

    // Like a drive list that starts on the current drive: the volume of the current directory.
    fillDriveList();
    QList<QString> points;
    for (int i = 0; i < m_drives->count(); ++i)
        points << m_drives->itemText(i);
    const QString start = MountTable::volumeHolding(m_platform.currentDirectory->get(), points);
    if (const int index = m_drives->findText(start); index >= 0) {
        const QSignalBlocker quiet(m_drives);
        m_drives->setCurrentIndex(index);
    }

    connect(m_drives, &QComboBox::currentIndexChanged, this, &DiskSpaceFrame::refresh);
    connect(reread, &QPushButton::clicked, this, &DiskSpaceFrame::refresh);
}

void DiskSpaceFrame::fillDriveList()
{
    const QString shown = m_drives->currentText();
    const QList<QString> points = m_platform.volumes->mountPoints();
    {
        const QSignalBlocker quiet(m_drives);
        m_drives->clear();
        m_drives->addItems(points);
        m_drives->setCurrentIndex(std::max<qsizetype>(0, points.indexOf(shown)));
    }
    // The volume shown went away meanwhile: show the one that took its place.
    if (!shown.isEmpty() && m_drives->currentText() != shown)
        refresh();
}

QString DiskSpaceFrame::currentVolume() const
{
    return m_drives->currentText();
}

void DiskSpaceFrame::refresh()
{
    m_text->setText(SysInfo::InfoDisco(*m_platform.volumes, currentVolume()));
    m_text->adjustSize();
}
