// kavo: one-dimensional solute transport in streams with transient storage.  Takes no
// arguments; reads control.inp in the current directory.
#include "model/driver.hpp"

int main() { return kavo::model_program(); }
