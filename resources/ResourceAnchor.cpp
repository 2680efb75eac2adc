// The resource library needs one translation unit of its own; the resources
// themselves are registered by the object files Qt generates.
int kestoResourcesLinked = 1;
