/*
 * Builds the detailed overview dialog: a bold heading, a two-column read-only tree, and copy,
 * refresh and close buttons. reload asks the platform for the mount points, their space and the
 * machine facts, has SystemReport build the sections, and fills both the tree and the plain text
 * kept for the clipboard. The constructor calls reload once, so the dialog opens filled; copy
 * sends the text of the last reload, not a fresh reading.
 */
#include "sysinfo/SystemInfoWindow.h"

#include "platform/OsInfo.h"
#include "platform/Volumes.h"
#include "sysinfo/SystemReport.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

SystemInfoWindow::SystemInfoWindow(const Platform& platform, QWidget* parent)
    : QDialog(parent)
    , m_platform(platform)
{
    setObjectName("frmInfoSistema");
    setWindowTitle("Informazioni sistema");
    resize(620, 520);

    m_heading = new QLabel(this);
    m_heading->setObjectName("lblIntestazione");
    QFont headingFont = m_heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.4);
    headingFont.setBold(true);
    m_heading->setFont(headingFont);
    // Lets the user select and copy the heading's text with the mouse.
    m_heading->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName("trvInfo");
    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({"Voce", "Valore"});
    m_tree->setRootIsDecorated(false);
    m_tree->setAlternatingRowColors(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->header()->setStretchLastSection(true);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* copy = buttons->addButton("&Copia", QDialogButtonBox::ActionRole);
    copy->setObjectName("cmdCopia");
    QPushButton* again = buttons->addButton("&Aggiorna", QDialogButtonBox::ActionRole);
    again->setObjectName("cmdAggiorna");
    QPushButton* close = buttons->addButton("C&hiudi", QDialogButtonBox::RejectRole);
    close->setObjectName("cmdChiudi");
    // Enter presses this button, and its RejectRole click reaches reject through the box's
    // rejected signal.
    close->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(m_tree, 1);
    layout->addWidget(buttons);

    connect(copy, &QPushButton::clicked, this, &SystemInfoWindow::copyToClipboard);
    connect(again, &QPushButton::clicked, this, &SystemInfoWindow::reload);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    reload();
}

void SystemInfoWindow::reload()
{
    const QList<QString> points = m_platform.volumes->mountPoints();
    // The spaces are paired with the points by index, so the loop relies on one answer per mount
    // point, in the same order.
    const QList<VolumeSpace> spaces = queryAllWithin(*m_platform.volumes, points);
    QList<SystemReport::VolumeReport> volumes;
    for (qsizetype i = 0; i < points.size(); ++i)
        volumes.append({points[i], spaces[i]});

    const QList<SystemReport::Section> sections = SystemReport::build(m_platform.os->kernel(), *m_platform.machine,
                                                                      volumes, QString::fromLatin1(qVersion()));
    m_plainText = SystemReport::toText(sections);

    // build always puts the operating system section first with its name row first, so the heading
    // shows the system's name.
    const SystemReport::Section& os = sections.first();
    m_heading->setText(os.rows.first().value);

    // Clearing first keeps a second reload from appending another copy of every section.
    m_tree->clear();
    for (const SystemReport::Section& section : sections) {
        auto* heading = new QTreeWidgetItem(m_tree, {section.title});
        QFont bold = heading->font(0);
        bold.setBold(true);
        heading->setFont(0, bold);
        heading->setFirstColumnSpanned(true);
        // Enabled but not selectable, so a section title cannot be picked as if it were a value.
        heading->setFlags(Qt::ItemIsEnabled);
        for (const SystemReport::Row& row : section.rows) {
            auto* item = new QTreeWidgetItem(heading, {row.label, row.value});
            // A long value may be cut off by the column's width; the tooltip shows it whole.
            item->setToolTip(1, row.value);
        }
    }
    m_tree->expandAll();
    m_tree->resizeColumnToContents(0);
}

void SystemInfoWindow::copyToClipboard()
{
    QApplication::clipboard()->setText(m_plainText);
}
