#include "connection_component.h"

VREConnectionComponent::VREConnectionComponent(VREShared& s) : shared(s) {}

void VREConnectionComponent::start(bool) {}

void VREConnectionComponent::stop() {}
