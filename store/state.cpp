/* The one instance of the store layer's state (state.h). */
#include "state.h"

namespace dravik {

constinit StoreState store_state;

} // namespace dravik
