// Every CLAP record we declare: the core, the events and process record, the extensions.
#pragma once

#include "sdk/clap/clap_core.h"
#include "sdk/clap/clap_events.h"
#include "sdk/clap/clap_ext.h"
