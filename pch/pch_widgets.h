#pragma once

#include "pch/pch_core.h"

#include <QDialog>
#include <QPainter>
#include <QWidget>
