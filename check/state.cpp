/* The checker's process-wide state (state.h). */
#include "state.h"

namespace dravik {

CheckState check_state;
AcceptState accept_state;

} // namespace dravik
