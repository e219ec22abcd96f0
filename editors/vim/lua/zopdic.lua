-- Neovim's side of the zopdic file type: one `zopdic lsp` server for every
-- dictionary buffer, started with the first of them.
--
--   g:zopdic_lsp          0 leaves the server off
--   g:zopdic_lsp_cmd      the command as a list, default { 'zopdic', 'lsp' }
--   g:zopdic_lsp_no_maps  1 sets no mappings
--
-- Neovim 0.7 offers the server no position encodings, so positions are UTF-16.
local M = {}

local client_id = nil
local warned = false

local function command()
  local cmd = vim.g.zopdic_lsp_cmd
  if type(cmd) == 'string' then
    cmd = vim.split(cmd, '%s+', { trimempty = true })
  end
  if type(cmd) ~= 'table' or #cmd == 0 then
    cmd = { 'zopdic', 'lsp' }
  end
  return cmd
end

local function set_maps(bufnr)
  if vim.g.zopdic_lsp_no_maps == 1 then
    return
  end
  local function map(lhs, fn)
    vim.keymap.set('n', lhs, fn, { buffer = bufnr, silent = true })
  end
  map('K', vim.lsp.buf.hover)
  map('gd', vim.lsp.buf.definition)
  map('gr', vim.lsp.buf.references)
  map('<LocalLeader>r', vim.lsp.buf.rename)
  map('<LocalLeader>a', vim.lsp.buf.code_action)
  vim.bo[bufnr].omnifunc = 'v:lua.vim.lsp.omnifunc'
  vim.bo[bufnr].tagfunc = 'v:lua.vim.lsp.tagfunc'
end

-- Starts the server when none is running and attaches the buffer to it. Returns the
-- client's id, or nil when the server cannot be started.
function M.attach(bufnr)
  local client = client_id and vim.lsp.get_client_by_id(client_id)
  if not client or client.is_stopped() then
    local cmd = command()
    if vim.fn.executable(cmd[1]) == 0 then
      if not warned then
        warned = true
        vim.notify('zopdic: ' .. cmd[1] .. ' not found; set g:zopdic_lsp_cmd to the zopdic '
          .. 'language server command, or g:zopdic_lsp to 0', vim.log.levels.WARN)
      end
      return nil
    end
    local name = vim.api.nvim_buf_get_name(bufnr)
    local root = name ~= '' and vim.fn.fnamemodify(name, ':p:h') or vim.fn.getcwd()
    client_id = vim.lsp.start_client({
      name = 'zopdic',
      cmd = cmd,
      root_dir = root,
      on_attach = function(_, attached)
        set_maps(attached)
      end,
    })
    if not client_id then
      return nil
    end
  end
  vim.lsp.buf_attach_client(bufnr, client_id)
  return client_id
end

return M
