#pragma once

// The overlay pages of the editor and their look.
#include "panels/AboutPanel.h"
#include "panels/OverlayPanel.h"
#include "panels/PanelLook.h"
#include "panels/SettingsPanel.h"
