#include "guard.h"

#include "platform.h"

namespace lune {

void reportError(QWidget *parent, const QString &description)
{
    try {
        platform().message(parent, kAppTitle, description, MsgIcon::Critical, MsgButtons::Ok);
    } catch (...) {
        // Nothing left to tell the user with.
    }
}

} // namespace lune
