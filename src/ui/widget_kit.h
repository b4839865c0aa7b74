// The whole widget kit in one include: palette, scaling, labels, feedback widgets, cards and icons.
#pragma once

#include "ui/card.h"
#include "ui/click_pulse.h"
#include "ui/draw_icon.h"
#include "ui/feedback_widgets.h"
#include "ui/icon_buttons.h"
#include "ui/icon_id.h"
#include "ui/item_feedback.h"
#include "ui/item_record.h"
#include "ui/make_label.h"
#include "ui/palette.h"
#include "ui/scale.h"
