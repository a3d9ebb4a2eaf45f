/* Preloaded into the sanitized test runs: dlclose keeps every library
   mapped. The leak checker runs when the process ends, after the GL driver
   and libdbus have been unloaded; with them still mapped it can name the
   library a leak came from, and the suppressions match it by that name. */
int dlclose(void *handle)
{
    (void)handle;
    return 0;
}
