/*
 * Every event delivery runs inside guarded(): an escaping exception shows an error box and notify
 * returns false.
 */
#include "application.h"

#include "guard.h"

namespace lune {

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{ }

bool Application::notify(QObject *receiver, QEvent *event)
{
    bool result = false;
    guarded(nullptr, [&] { result = QApplication::notify(receiver, event); });
    return result;
}

} // namespace lune
