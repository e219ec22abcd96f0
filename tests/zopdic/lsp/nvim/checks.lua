-- checks.lua -- what the Neovim tests share: checks that count their failures, waits
-- that fail a check when they time out, and the end of Neovim with the tests' status.
--   local t = require('checks')(TIMEOUT_MS)
return function(timeout_ms)
  local t = { failures = 0 }

  function t.check(ok, what)
    if not ok then
      t.failures = t.failures + 1
      io.stderr:write('FAILED: ' .. what .. '\n')
    end
  end

  function t.wait(what, cond)
    local ok = vim.wait(timeout_ms, cond, 20)
    t.check(ok, 'timed out waiting for ' .. what)
    return ok
  end

  -- Ends Neovim: status 0 when every check held, 1 otherwise.
  function t.finish()
    vim.cmd(t.failures == 0 and 'qall!' or 'cquit! 1')
  end

  return t
end
