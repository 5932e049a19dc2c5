-- Database sessions that own rows of the session-private tables (scratch keys,
-- host session rows, generator staging). Rows of a session that no longer
-- exists are removed when the next session registers.
CREATE SEQUENCE korvo.seq_sessao;

CREATE TABLE korvo.sessao_ativa (
    sessao bigint PRIMARY KEY,
    pid integer NOT NULL,
    inicio timestamptz NOT NULL
);

CREATE FUNCTION korvo.registra_sessao() RETURNS bigint
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = pg_catalog, korvo
AS $$
DECLARE
    v_sessao bigint;
BEGIN
    DELETE FROM korvo.sessao_ativa
     WHERE sessao IN (SELECT s.sessao
                        FROM korvo.sessao_ativa s
                       WHERE NOT EXISTS (SELECT 1 FROM pg_stat_activity a
                                          WHERE a.pid = s.pid AND a.backend_start = s.inicio)
                         FOR UPDATE SKIP LOCKED);
    v_sessao := nextval('korvo.seq_sessao');
    INSERT INTO korvo.sessao_ativa (sessao, pid, inicio)
    SELECT v_sessao, pg_backend_pid(), a.backend_start
      FROM pg_stat_activity a WHERE a.pid = pg_backend_pid();
    PERFORM set_config('korvo.sessao', v_sessao::text, false);
    RETURN v_sessao;
END
$$;

-- The key of the current database session; registers the session on first use.
CREATE FUNCTION korvo.sessao_atual() RETURNS bigint
LANGUAGE sql STABLE
AS $$
    SELECT COALESCE(NULLIF(current_setting('korvo.sessao', true), '')::bigint, korvo.registra_sessao())
$$;
