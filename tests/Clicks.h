#pragma once

// Real mouse clicks on Qt widgets, where the widget takes them.

#include <QAbstractButton>
#include <QTest>

// A radio button takes a click on its indicator or its text, not anywhere in its bounds.
inline void ClickRadio(QAbstractButton* radio) {
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
}
