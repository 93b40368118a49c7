#pragma once

#include <QGroupBox>

struct Platform;

// Frame11 on the "Rubrica" tab: the card's eleven fields with their labels, the archive
// buttons, the order list and the record arrows.
class AddressBookFrame : public QGroupBox
{
    Q_OBJECT

public:
    AddressBookFrame(const Platform& platform, QWidget* parent = nullptr);
};
