/*
 * Joins a translated text and a fixed id with "###".
 */
#include "ui/make_label.h"

#include "app/i18n.h"

std::string makeLabel(const char* key, const char* id) {
    std::string label = tr(key);
    label += "###";
    label += id;
    return label;
}
