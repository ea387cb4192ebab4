#pragma once

#include <QByteArray>
#include <QString>

// Encodes text with an ICU converter, so fixtures in any encoding are made inside the tests.
QByteArray encoded(const QString &text, const char *converterName);
