// library_zop.js -- the module's writes to standard output and standard error, handed to
// the instance's JavaScript side as bytes (Module.writeBytes), with no decoding: the
// library's messages are Shift_JIS, which the JavaScript side decodes itself.
mergeInto(LibraryManager.library, {
  fd_write: function (fd, iov, iovcnt, pnum) {
    var written = 0;
    for (var i = 0; i < iovcnt; i++) {
      var ptr = HEAP32[(iov + 8 * i) >> 2];
      var len = HEAP32[(iov + 8 * i + 4) >> 2];
      Module['writeBytes'](fd, HEAPU8.subarray(ptr, ptr + len));
      written += len;
    }
    HEAP32[pnum >> 2] = written;
    return 0;
  },
});
