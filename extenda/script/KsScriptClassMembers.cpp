/*
 * Caches, per class, what each script name stands for. entryOf indexes a class's reachable methods
 * and scriptable properties once. find answers a name from the cache or passes it to resolve,
 * which makes a property member or a method member whose overloads methodOf describes. Every
 * member made is owned by m_members and numbered by its slot from firstId on, so at maps an id
 * back directly. Names found and names missed are both remembered per class, misses only up to a
 * cap.
 */
#include "script/KsScriptClassMembers.h"

#include "script/KsScriptWrap.h"

#include <QGraphicsObject>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QScriptEngine>

namespace {

// Names a class does not have are remembered too, up to this many per class (a script may ask for
// any number of names).
constexpr int kMaxNamesPerClass = 1024;

// QtScript reaches every method except private ones and constructors; both the name index and a
// signature lookup apply this test.
bool isReachable(const QMetaMethod& method) {
  return method.access() != QMetaMethod::Private && method.methodType() != QMetaMethod::Constructor;
}

// True for a pointer to a QObject class, the case where a script passes an object rather than a
// plain value.
bool isObjectType(int type) { return QMetaType::typeFlags(type).testFlag(QMetaType::PointerToQObject); }

// A parameter whose script value converts to it in one obvious way, the same whoever converts it.
bool isPlainParameter(int type) {
  switch (type) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QString: return true;
    default: return false;
  }
}

// propertyOffset is the index of a class's first own property, so the loop climbs until the class
// that declares the index: for index 3 under an offset of 5, the superclass is tried next.
const QMetaObject* declaringClassOfProperty(const QMetaObject* meta, int index) {
  while (meta != nullptr && index < meta->propertyOffset()) meta = meta->superClass();
  return meta;
}

}  // namespace

// byName maps every name asked, found or not (null), to its member; the two indexes are built once
// by entryOf.
struct KsScriptClassMembers::ClassEntry {
  const QMetaObject* meta { nullptr };
  QHash<QScriptString, const KsScriptMember*> byName;
  QHash<QByteArray, QVector<int>> methodsByName;  // the methods QtScript calls: all but private ones
  QHash<QByteArray, int> properties;              // the scriptable ones
};

KsScriptClassMembers::KsScriptClassMembers(QScriptEngine* engine, uint firstId) : m_engine(engine), m_firstId(firstId) {}

// Entries are owned by m_classes; members free themselves through their unique_ptrs.
KsScriptClassMembers::~KsScriptClassMembers() { qDeleteAll(m_classes); }

KsScriptClassMembers::ClassEntry& KsScriptClassMembers::entryOf(const QMetaObject* meta) {
  // Spares the hash lookup on a run of lookups on one class.
  if (m_lastClass != nullptr && m_lastClass->meta == meta) return *m_lastClass;
  // A reference to the hash slot, so a new entry is stored in place.
  ClassEntry*& entry = m_classes[meta];
  if (entry == nullptr) {
    entry = new ClassEntry;
    entry->meta = meta;
    for (int i = 0; i < meta->methodCount(); ++i) {
      // Overloads share a name, so each name gathers all its indexes in method order.
      if (isReachable(meta->method(i))) entry->methodsByName[meta->method(i).name()].append(i);
    }
    for (int i = 0; i < meta->propertyCount(); ++i) {
      if (meta->property(i).isScriptable()) entry->properties.insert(QByteArray(meta->property(i).name()), i);
    }
  }
  m_lastClass = entry;
  return *entry;
}

const KsScriptMember* KsScriptClassMembers::find(const QMetaObject* meta, const QScriptString& name) {
  ClassEntry& entry = entryOf(meta);
  // A remembered null answers a repeated miss without resolving it again.
  const auto known = entry.byName.constFind(name);
  if (known != entry.byName.constEnd()) return known.value();
  // A signature is spelt in any number of ways: each one answers the member of its normalized
  // spelling, made once, so that a script asking for new spellings adds nothing.
  const QString text = name.toString();
  if (text.contains(QLatin1Char('('))) {
    const QString normalized = QString::fromLatin1(QMetaObject::normalizedSignature(text.toLatin1().constData()));
    // An already normalized spelling falls through to resolve; any other, such as "deleteLater(
    // )", is looked up by its normalized form "deleteLater()". That recursion ends because a
    // normalized string normalizes to itself.
    if (normalized != text) {
      const KsScriptMember* found = find(meta, m_engine->toStringHandle(normalized));
      // Only the one spelling a script keeps using is worth remembering, within the cap.
      if (entry.byName.size() < kMaxNamesPerClass) entry.byName.insert(name, found);
      return found;
    }
  }
  // found stays valid after the move, since growing the vector moves the unique_ptrs, not the
  // members.
  std::unique_ptr<KsScriptMember> member = resolve(entry, name);
  const KsScriptMember* found = member.get();
  if (member) {
    // With firstId 4, the first member made gets id 4 and the second gets 5, matching slots 0 and
    // 1.
    member->id = m_firstId + static_cast<uint>(m_members.size());
    m_members.push_back(std::move(member));
  }
  // A name found is one of the class's own (a property, a method name, a normalized signature):
  // there are only so many of them.
  if (found != nullptr || entry.byName.size() < kMaxNamesPerClass) entry.byName.insert(name, found);
  return found;
}

size_t KsScriptClassMembers::memberCount() const { return m_members.size(); }

const KsScriptMember* KsScriptClassMembers::at(uint id) const {
  // The subtraction runs only once id is at least firstId, so it cannot wrap. With firstId 4 and
  // two members, id 6 gives 2, which is not below the size of 2, so null.
  if (id < m_firstId || id - m_firstId >= m_members.size()) return nullptr;
  return m_members[id - m_firstId].get();
}

std::unique_ptr<KsScriptMember> KsScriptClassMembers::resolve(ClassEntry& entry, const QScriptString& name) {
  const QMetaObject* meta = entry.meta;
  // Latin-1, to match the byte-array keys that entryOf stored.
  const QByteArray text = name.toString().toLatin1();
  auto member = std::make_unique<KsScriptMember>();
  member->meta = meta;
  member->name = name;
  member->kind = KsScriptMember::Method;
  // A signature names one overload; a private method or constructor with it counts as absent.
  if (text.contains('(')) {
    const int index = meta->indexOfMethod(QMetaObject::normalizedSignature(text.constData()).constData());
    if (index < 0 || !isReachable(meta->method(index))) return nullptr;
    member->methods.append(methodOf(meta, index));
  } else if (entry.properties.contains(text)) {
    const int index = entry.properties.value(text);
    const int type = meta->property(index).userType();
    KsScriptWrap::registerObjectType(m_engine, type);
    member->kind = KsScriptMember::Property;
    member->property = index;
    // A property declared by a class KsScriptMemberRules does not know counts as the host's own.
    member->declaredByHost = !KsScriptMemberRules::isKnown(declaringClassOfProperty(meta, index));
    member->takesObject = isObjectType(type);
    // valueClass is null for a non-object type, or when no meta-object is known for the type.
    member->valueClass = member->takesObject ? QMetaType::metaObjectForType(type) : nullptr;
    member->placesItem = member->valueClass != nullptr && member->valueClass->inherits(&QGraphicsObject::staticMetaObject);
    return member;
  } else if (entry.methodsByName.contains(text)) {
    for (int index : entry.methodsByName.value(text)) member->methods.append(methodOf(meta, index));
  } else {
    // Neither a property nor a method: null, which find caches as a miss within the cap.
    return nullptr;
  }
  // Both flags are ANDed over the overloads: isSignal holds only if every overload is a signal,
  // and plainSignalArguments stays true unless some signal among them fails the test.
  member->isSignal = true;
  for (const KsScriptMethod& method : member->methods) {
    member->isSignal = member->isSignal && method.isSignal;
    if (method.isSignal) member->plainSignalArguments = member->plainSignalArguments && KsScriptWrap::hasPlainArguments(meta->method(method.index));
  }
  return member;
}

KsScriptMethod KsScriptClassMembers::methodOf(const QMetaObject* meta, int index) const {
  const QMetaMethod method = meta->method(index);
  KsScriptMethod made;
  made.index = index;
  made.rule = KsScriptMemberRules::ruleOf(meta, index);
  made.isSignal = method.methodType() == QMetaMethod::Signal;
  // Kept as an interned script string, so a call can pick exactly this overload by name from
  // QtScript's wrapper.
  made.signature = m_engine->toStringHandle(QString::fromLatin1(method.methodSignature()));
  KsScriptWrap::registerObjectType(m_engine, method.returnType());
  // An unknown result type rules out a direct call, and so does any parameter that is not plain:
  // (int, QString) stays direct, and a QObject* parameter does not.
  made.callsDirectly = method.returnType() != QMetaType::UnknownType;
  for (int i = 0; i < method.parameterCount(); ++i) {
    const int type = method.parameterType(i);
    KsScriptWrap::registerObjectType(m_engine, type);
    made.objectParameters.append(isObjectType(type));
    made.callsDirectly = made.callsDirectly && isPlainParameter(type);
  }
  // With no rule, passesObjects stays false; with one, it turns true as soon as any pass is not
  // Value.
  if (made.rule != nullptr) {
    for (KsScriptMemberRules::Pass pass : made.rule->passes) {
      made.passesObjects = made.passesObjects || pass != KsScriptMemberRules::Pass::Value;
    }
  }
  return made;
}
