#pragma once
// A host's class that a file including this header knows by name only, so that the meta-object of
// a class there whose signal passes it cannot tell Qt of it: Qt knows it only once
// registerLateThing has run (in the file that defines it). It reads as HostThing does: objectName,
// mood, poke().

#include <QString>

class LateThing;
class QObject;

namespace extenda_test {

LateThing* makeLateThing(const QString& name);
QObject* objectOf(LateThing* thing);
void registerLateThing();

}  // namespace extenda_test
