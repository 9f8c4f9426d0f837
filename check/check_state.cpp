/* The checker's process-wide state (check_state.h). */
#include "check_state.h"

namespace dravik {

CheckState check_state;
AcceptState accept_state;

} // namespace dravik
