#pragma once
// The shared procedures of the component's public module. Each group of services declares its
// procedures in its own header; this one gathers them.
#include "core/AppState.h"
#include "core/ErrorFrame.h"
#include "core/Reports.h"
#include "core/Locks.h"
#include "core/Permissions.h"
#include "core/Preferences.h"
#include "core/NameLookups.h"
#include "core/Customization.h"
#include "core/FormUtils.h"
#include "core/Dates.h"
#include "core/CommonDlgs.h"
#include "core/frmShowList.h"
#include "core/Prompts.h"
