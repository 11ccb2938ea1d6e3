#pragma once
// The programs the launcher offers, held in one table: the launcher's buttons,
// captions, CloseProgramWindows and the open sequences all read it.

#include <QString>
#include <QStringList>

#include <array>

namespace lune {

class Launcher;

struct Program
{
    QString title; // its program button and its welcome caption
    int button; // index in cmdSelectOption
    int caption; // index in lblCaption
    QStringList windows; // its windows, in the order CloseProgramWindows unloads them
    void (Launcher::*open)();
};

// Dictionary, interpretation, numerology: CloseProgramWindows goes through
// them in this order.
const std::array<Program, 3> &programs();
// The program behind a button or a caption index; nullptr for none.
const Program *programForButton(int index);
const Program *programForCaption(int index);

} // namespace lune
