#pragma once

#include "data/FieldInfo.h"

#include <QStringList>

class CachedDataSet;

// Sets the update roles of the named fields and makes them not required.
void SetFlagField(CachedDataSet& dataSet, const QStringList& fieldNames, ProviderFlags flags);
// Keys get every role; every other field loses "where" and keeps the rest.
void SetFlagKey(CachedDataSet& dataSet, const QStringList& keyNames);
