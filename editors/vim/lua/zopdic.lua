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

-- Mappings for what the server gives, where Neovim has none of its own (0.11 maps
-- K, grn, grr, gra and Ctrl-] itself).
local function set_maps(bufnr)
  if vim.g.zopdic_lsp_no_maps == 1 or vim.fn.has('nvim-0.11') == 1 then
    return
  end
  local keys = { 'K', 'gd', 'gr', '<LocalLeader>r', '<LocalLeader>a' }
  local actions = { vim.lsp.buf.hover, vim.lsp.buf.definition, vim.lsp.buf.references,
    vim.lsp.buf.rename, vim.lsp.buf.code_action }
  local undo = { 'setlocal omnifunc< tagfunc<' }
  for i, lhs in ipairs(keys) do
    vim.keymap.set('n', lhs, actions[i], { buffer = bufnr, silent = true })
    table.insert(undo, "execute 'silent! nunmap <buffer> " .. lhs .. "'")
  end
  vim.bo[bufnr].omnifunc = 'v:lua.vim.lsp.omnifunc'
  vim.bo[bufnr].tagfunc = 'v:lua.vim.lsp.tagfunc'
  local before = vim.b[bufnr].undo_ftplugin
  table.insert(undo, 1, before ~= nil and before ~= '' and before or nil)
  vim.b[bufnr].undo_ftplugin = table.concat(undo, ' | ')
end

local function attached(bufnr)
  local clients = vim.lsp.get_clients and vim.lsp.get_clients({ bufnr = bufnr })
    or vim.lsp.buf_get_clients(bufnr)
  for _, client in pairs(clients) do
    if client.name == 'zopdic' then
      return client
    end
  end
  return nil
end

-- Starts the server when none is running and attaches the buffer to it. Returns the
-- client's id, or nil when the server cannot be started.
function M.attach(bufnr)
  -- The file type set again: the buffer is attached, and gets its mappings back.
  local client = attached(bufnr)
  if client then
    set_maps(bufnr)
    return client.id
  end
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
  local config = {
    name = 'zopdic',
    cmd = cmd,
    root_dir = name ~= '' and vim.fn.fnamemodify(name, ':p:h') or vim.fn.getcwd(),
    on_attach = function(_, attached)
      set_maps(attached)
    end,
  }
  -- From 0.8 on, vim.lsp.start finds the running server itself.
  if vim.lsp.start then
    return vim.lsp.start(config, {
      bufnr = bufnr,
      reuse_client = function(client)
        return client.name == 'zopdic'
      end,
    })
  end
  client = client_id and vim.lsp.get_client_by_id(client_id)
  if not client or client.is_stopped() then
    client_id = vim.lsp.start_client(config)
    if not client_id then
      return nil
    end
  end
  vim.lsp.buf_attach_client(bufnr, client_id)
  return client_id
end

return M
