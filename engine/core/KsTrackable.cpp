/*
 * The receiver owns one guard count; destruction marks it dead, then releases it.
 */
#include "core/KsTrackable.h"

KsTrackable::KsTrackable() : m_guard(new KsTrackableGuard {this, {1}}) {}

KsTrackable::~KsTrackable() {
  m_guard->object = nullptr;
  m_guard->release();
}
