-- Accounting-posting inconsistencies.
CREATE SCHEMA IF NOT EXISTS pkg_inconsistencia_contabil;

-- What the online accounting posting could not post, left by the posting
-- routine for the user who ran it (committed apart from the failed work).
CREATE SEQUENCE korvo_fis.seq_contabilizacao_online_erro;
CREATE TABLE korvo_fis.contabilizacao_online_erro (
    id_erro bigint PRIMARY KEY DEFAULT nextval('korvo_fis.seq_contabilizacao_online_erro'),
    usuario varchar(60) NOT NULL DEFAULT upper(session_user::text),
    codigo_empresa numeric(5),
    data timestamp(0),
    chave numeric(15),
    especie varchar(10),
    documento varchar(60),
    descricao_erro varchar(4000)
);
CREATE INDEX contabilizacao_online_erro_usuario ON korvo_fis.contabilizacao_online_erro (usuario);

-- The inconsistencies listed to the user. Each database session sees and
-- clears only the rows it recorded itself, never another user's list.
CREATE TABLE korvo_fis.inconsistencia_contabilizacao_dados (
    sessao bigint NOT NULL DEFAULT korvo.sessao_atual() REFERENCES korvo.sessao_ativa ON DELETE CASCADE,
    id_erro bigint,
    codigo_empresa numeric(5),
    data timestamp(0),
    chave numeric(15),
    especie varchar(10),
    documento varchar(60),
    descricao_erro varchar(4000)
);
CREATE INDEX inconsistencia_contabilizacao_sessao ON korvo_fis.inconsistencia_contabilizacao_dados (sessao);

CREATE VIEW korvo_fis.inconsistencia_contabilizacao AS
SELECT codigo_empresa, data, chave, especie, documento, descricao_erro
  FROM korvo_fis.inconsistencia_contabilizacao_dados
 WHERE sessao = korvo.sessao_atual();

-- Records the user's current posting inconsistencies in the session's list.
CREATE FUNCTION pkg_inconsistencia_contabil.grava_inconsistencia() RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM korvo_fis.inconsistencia_contabilizacao_dados WHERE sessao = korvo.sessao_atual();
    INSERT INTO korvo_fis.inconsistencia_contabilizacao_dados
           (id_erro, codigo_empresa, data, chave, especie, documento, descricao_erro)
    SELECT id_erro, codigo_empresa, data, chave, especie, documento, descricao_erro
      FROM korvo_fis.contabilizacao_online_erro
     WHERE usuario = upper(session_user::text);
END
$$;

-- Clears what the session recorded: the posting errors it listed and its list.
CREATE FUNCTION pkg_inconsistencia_contabil.zera_inconsistencia() RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM korvo_fis.contabilizacao_online_erro e
     WHERE e.id_erro IN (SELECT d.id_erro FROM korvo_fis.inconsistencia_contabilizacao_dados d
                          WHERE d.sessao = korvo.sessao_atual());
    DELETE FROM korvo_fis.inconsistencia_contabilizacao_dados WHERE sessao = korvo.sessao_atual();
END
$$;
