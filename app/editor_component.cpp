#include "editor_component.h"

VREEditorComponent::VREEditorComponent(VREShared& s) : shared(s) {}

void VREEditorComponent::start() {}

void VREEditorComponent::stop() {}

void VREEditorComponent::activeWindowStatusDidChange(bool) {}

void VREEditorComponent::detachRenderer() {}
