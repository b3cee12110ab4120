#pragma once

#include <QList>

class QWidget;

// Chains the Tab stops of the areas in reading order: within an area from top to bottom and
// left to right as they stand in `window`, the areas one after the other. Hidden stops stay
// in the chain (Tab passes over them), so a chain made once serves every page of a stack as
// long as the stops keep their places.
void ChainTabStops(QWidget *window, const QList<QWidget *> &areas);
