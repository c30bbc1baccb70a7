#pragma once

// How much processor time the program has used, for a run that judges
// whether its reads wait on the disk (time passes, the processors idle) or
// on the processors.

namespace sorvane::fsys {

// The processor time all the program's threads have used so far, user and
// system, in seconds.
double processorSeconds();

} // namespace sorvane::fsys
